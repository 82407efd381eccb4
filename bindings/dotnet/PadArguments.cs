// The checks OrvekaPad makes before a call, so that a wrong argument is refused with an
// ArgumentException and nothing reaches the library or the pad.
using System;

namespace Orveka
{
    static class PadArguments
    {
        /// The NUL-terminated code page 949 bytes of a required text, at most maxBytes long
        /// (without the NUL) when maxBytes >= 0.
        internal static byte[] Text(string text, string name, int maxBytes = -1)
        {
            if (text == null) throw new ArgumentNullException(name);
            byte[] bytes;
            try
            {
                bytes = OrvekaSignPad.Text(text);
            }
            catch (NotSupportedException e)
            {
                throw new ArgumentException(name + ": " + e.Message, name, e);
            }
            if (maxBytes >= 0 && bytes.Length - 1 > maxBytes)
                throw new ArgumentException(
                    name + " is " + (bytes.Length - 1) + " bytes long, at most " + maxBytes +
                        " are taken",
                    name);
            return bytes;
        }

        /// The amount a card or e-money call takes: 1 to 10 decimal digits and nothing else.
        internal static byte[] Digits(string amount, string name)
        {
            if (amount == null) throw new ArgumentNullException(name);
            bool digits = amount.Length >= 1 && amount.Length <= 10;
            foreach (char c in amount) digits &= c >= '0' && c <= '9';
            if (!digits)
                throw new ArgumentException(
                    name + " must be 1 to 10 decimal digits, not \"" + amount + "\"", name);
            return OrvekaSignPad.Text(amount);
        }

        /// A fixed-size area: exactly `size` bytes.
        internal static byte[] Exact(byte[] area, int size, string name)
        {
            if (area == null) throw new ArgumentNullException(name);
            if (area.Length != size)
                throw new ArgumentException(
                    name + " is a fixed-size area of " + size + " bytes, not " + area.Length,
                    name);
            return area;
        }

        internal static readonly string[] Models = { "PDX-5000", "PDX-5020", "PDX-IMG" };

        /// The 10-byte record of one of the pad models the library knows.
        internal static byte[] Model(string model, string name)
        {
            if (model == null) throw new ArgumentNullException(name);
            if (Array.IndexOf(Models, model) < 0)
                throw new ArgumentException(
                    "\"" + model + "\" is no pad model: " + string.Join(", ", Models), name);
            return OrvekaSignPad.ModelRecord(model);
        }

        internal static void Port(int port)
        {
            if (port < 1 || port > 255)
                throw new ArgumentOutOfRangeException(
                    "port", port, "a COM port number is 1 to 255");
        }

        internal static void Speed(int speed)
        {
            if (speed != 9600 && speed != 19200 && speed != 38400)
                throw new ArgumentOutOfRangeException(
                    "speed", speed, "the pad's line speeds are 9600, 19200 and 38400");
        }

        /// A document's digest for the evidence record: none (both null), or "sha256" with 32
        /// bytes, "sha512" with 64.
        internal static void Digest(string algorithm, byte[] digest)
        {
            if (algorithm == null && digest == null) return;
            int size = algorithm == "sha256" ? 32 : algorithm == "sha512" ? 64 : 0;
            if (size == 0)
                throw new ArgumentException("the digest algorithm is \"sha256\" or \"sha512\"",
                    "digestAlgorithm");
            if (digest == null || digest.Length != size)
                throw new ArgumentException("a " + algorithm + " digest has " + size + " bytes",
                    "documentDigest");
        }

        /// The text an output area holds (as FromText reads it), then the area wiped: for the
        /// outputs that carry a secret (a password, card data).
        internal static string TakeSecret(byte[] area)
        {
            try
            {
                return OrvekaSignPad.FromText(area);
            }
            finally
            {
                Array.Clear(area, 0, area.Length);
            }
        }
    }
}
