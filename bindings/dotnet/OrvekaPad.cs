// The pad on one COM port, for .NET programs: every output area sized here, strings and
// records back, an OrvekaException (with the library's error line) for a failed call, Task
// variants that a CancellationToken ends, and the calls' events as a .NET event.
//
// The library makes one call at a time per process: a call made while another one runs fails
// with OrvekaResult.PortFailed ("another call is running"). Each call blocks for as long as the
// customer takes; a GUI program uses the ...Async variants.
using System;
using System.IO;
using System.Threading;
using System.Threading.Tasks;

namespace Orveka
{
    public sealed partial class OrvekaPad
    {
        /// The pad on COM port `port` (1 to 255; on Linux the setting COM<port> names its
        /// device) at `speed` bits/s (9600, 19200 or 38400).
        public OrvekaPad(int port, int speed = 38400)
        {
            PadArguments.Port(port);
            PadArguments.Speed(speed);
            Port = port;
            Speed = speed;
        }

        public int Port { get; }
        public int Speed { get; }

        TimeSpan waitLimit = Timeout.InfiniteTimeSpan;

        /// How long a call of this pad waits for the customer or the operator (in a window or
        /// headless, and for a signature's sign data) before it ends with
        /// OrvekaResult.Cancelled ("the customer did not act within N s").
        /// Timeout.InfiniteTimeSpan (the default) waits without a bound. The library holds one
        /// limit per process: each call of this pad sets it to this value as it begins.
        public TimeSpan WaitLimit
        {
            get { return waitLimit; }
            set
            {
                if (value != Timeout.InfiniteTimeSpan &&
                    (value <= TimeSpan.Zero || value.TotalMilliseconds > int.MaxValue))
                    throw new ArgumentOutOfRangeException("value", value,
                        "a wait limit is positive (at most 24 days) or Timeout.InfiniteTimeSpan");
                waitLimit = value;
            }
        }

        internal int WaitLimitMilliseconds
        {
            get
            {
                if (waitLimit == Timeout.InfiniteTimeSpan) return 0;
                return (int)Math.Max(1, Math.Ceiling(waitLimit.TotalMilliseconds));
            }
        }

        /// The events of this pad's calls as they happen (CallStarted first, CallEnded last),
        /// raised on a thread of the library's, one at a time. A handler must return quickly
        /// (a slow one delays the call's return); it may call Cancel(), and any other call
        /// from it fails as "another call is running". An exception a handler throws is written
        /// to stderr and goes no further. Handlers present as a call begins are watched for
        /// that call.
        public event EventHandler<PadEventArgs> Event;

        internal Action<OrvekaSignPad.OrvekaEvent> EventRelay()
        {
            if (Event == null) return null;
            return e =>
            {
                EventHandler<PadEventArgs> handlers = Event;
                if (handlers != null) handlers(this, new PadEventArgs(e));
            };
        }

        /// The loaded library's version, "major.minor.patch".
        public static string LibraryVersion
        {
            get { return OrvekaSignPad.Version(); }
        }

        /// From any thread: ends the open window or the cancellable wait of the call under way
        /// (which then throws, or its Task is cancelled). True when there was one to end.
        public static bool Cancel()
        {
            return OrvekaSignPad.orveka_cancel() == 1;
        }

        // ---- Settings ----

        /// Stores the attached pad's model ("PDX-5000", "PDX-5020" or "PDX-IMG") in the
        /// settings, for every port. Needs no pad.
        public static void SetModel(string model)
        {
            byte[] record = PadArguments.Model(model, "model");
            PadCall.Run(null, "set_signpad", () => OrvekaSignPad.set_signpad(record));
        }

        /// Stores the model, then captures a test signature at 38400 bits/s into "outfile.bmp"
        /// in the current folder; the pad's serial number goes to the settings.
        public Signature SignTest(string model)
        {
            byte[] record = PadArguments.Model(model, "model");
            PadCall.Run(this, "SignTest", () => OrvekaSignPad.SignTest(Port, record));
            return new Signature(null, null, null, Path.GetFullPath("outfile.bmp"), Warning());
        }

        public Task<Signature> SignTestAsync(string model,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Model(model, "model");
            return PadCall.RunAsync(() => SignTest(model), cancellationToken);
        }

        // ---- Signature ----

        /// Shows `amount` (at most 10 bytes of code page 949) on the pad and takes the
        /// customer's signature, with the signature window on the PC (confirm, retry, cancel).
        /// The BMP file is written to `bmpPath` when given, else to a temporary file that is
        /// removed again; the picture is in the Signature either way.
        public Signature Sign(string amount, string bmpPath = null)
        {
            return Sign(amount, bmpPath, null, null);
        }

        /// Sign, with the document the signature is given for: its digest ("sha256", 32 bytes,
        /// or "sha512", 64 bytes, computed by the caller) goes into the Signature's
        /// EvidenceJson. A wrong algorithm or size is an ArgumentException before the pad is
        /// asked.
        public Signature Sign(string amount, string bmpPath, string digestAlgorithm,
            byte[] documentDigest)
        {
            PadArguments.Digest(digestAlgorithm, documentDigest);
            byte[] amountText = PadArguments.Text(amount, "amount", 10);
            string file = bmpPath ?? Path.Combine(Path.GetTempPath(),
                "orveka-signature-" + Guid.NewGuid().ToString("N") + ".bmp");
            byte[] fileText = PadArguments.Text(file, "bmpPath");
            var serial = new byte[OrvekaSignPad.SerialSize];
            var signData = new byte[OrvekaSignPad.SignDataSize];
            var trailer = new byte[OrvekaSignPad.TrailerSize];
            try
            {
                // Bound on the thread of the call, which the binding is for.
                int length = PadCall.Run(this, "sign_call", () =>
                {
                    if (documentDigest != null &&
                        OrvekaSignPad.orveka_bind_document(digestAlgorithm, documentDigest,
                            documentDigest.Length) != OrvekaSignPad.ORVEKA_OK)
                        return OrvekaSignPad.ORVEKA_REQUEST_FAILED;
                    return OrvekaSignPad.sign_call(Port, Speed, amountText, serial, signData,
                        trailer, fileText);
                });
                Array.Resize(ref signData, Math.Min(length, OrvekaSignPad.SignDataSize));
                return new Signature(OrvekaSignPad.FromText(serial), signData, trailer,
                    bmpPath, Warning());
            }
            finally
            {
                if (bmpPath == null) File.Delete(file);
            }
        }

        public Task<Signature> SignAsync(string amount, string bmpPath = null,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Text(amount, "amount", 10);
            return PadCall.RunAsync(() => Sign(amount, bmpPath), cancellationToken);
        }

        public Task<Signature> SignAsync(string amount, string bmpPath, string digestAlgorithm,
            byte[] documentDigest,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Text(amount, "amount", 10);
            PadArguments.Digest(digestAlgorithm, documentDigest);
            return PadCall.RunAsync(() => Sign(amount, bmpPath, digestAlgorithm, documentDigest),
                cancellationToken);
        }

        // A call that succeeded may still leave a line (sign_call's BMP file not written).
        static string Warning()
        {
            string line = OrvekaSignPad.LastError();
            return line.Length == 0 ? null : line;
        }

        // ---- Keypad entry ----

        /// The number the customer keys on the pad (or the operator types on the PC).
        public string ReadKeypad()
        {
            var result = new byte[OrvekaSignPad.EntrySize];
            PadCall.Run(this, "keypad_call",
                () => OrvekaSignPad.keypad_call((uint)Port, (uint)Speed, result));
            return OrvekaSignPad.FromText(result);
        }

        public Task<string> ReadKeypadAsync(
            CancellationToken cancellationToken = default(CancellationToken))
        {
            return PadCall.RunAsync(ReadKeypad, cancellationToken);
        }

        /// A password the customer keys on the pad (or the operator types, masked, on the PC).
        /// No copy is left in the areas this binding used.
        public string ReadPassword()
        {
            var result = new byte[OrvekaSignPad.EntrySize];
            try
            {
                PadCall.Run(this, "keypadpin_call",
                    () => OrvekaSignPad.keypadpin_call((uint)Port, (uint)Speed, result));
                return PadArguments.TakeSecret(result);
            }
            finally
            {
                Array.Clear(result, 0, result.Length);
            }
        }

        public Task<string> ReadPasswordAsync(
            CancellationToken cancellationToken = default(CancellationToken))
        {
            return PadCall.RunAsync(ReadPassword, cancellationToken);
        }

        /// The 16-byte PIN field the pad makes of the PIN keyed on it, with `requestText`
        /// sent along with the request.
        public byte[] ReadPinField(string requestText)
        {
            byte[] text = PadArguments.Text(requestText, "requestText");
            var field = new byte[OrvekaSignPad.PinFieldSize];
            PadCall.Run(this, "pin_call",
                () => OrvekaSignPad.pin_call(text, (uint)Port, (uint)Speed, field));
            return field;
        }

        public Task<byte[]> ReadPinFieldAsync(string requestText,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Text(requestText, "requestText");
            return PadCall.RunAsync(() => ReadPinField(requestText), cancellationToken);
        }

        // ---- Card reading and display ----

        /// Reads an RF card with `amount` (1 to 10 decimal digits) shown on the pad.
        public CardReading ReadCard(string amount)
        {
            byte[] amountText = PadArguments.Digits(amount, "amount");
            var extra = new byte[1];
            var data = new byte[OrvekaSignPad.CardDataSize];
            try
            {
                PadCall.Run(this, "rf_call", () => OrvekaSignPad.rf_call((uint)Port,
                    (uint)Speed, amountText, extra, data));
                return new CardReading(extra[0], PadArguments.TakeSecret(data));
            }
            finally
            {
                Array.Clear(data, 0, data.Length);
            }
        }

        public Task<CardReading> ReadCardAsync(string amount,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Digits(amount, "amount");
            return PadCall.RunAsync(() => ReadCard(amount), cancellationToken);
        }

        /// Sends a 128x64 one-bit BMP file for the pad to show, after the 2-byte `prefix`.
        public void ShowPicture(string bmpPath, byte[] prefix)
        {
            byte[] path = PadArguments.Text(bmpPath, "bmpPath");
            var area = new byte[4];
            Array.Copy(PadArguments.Exact(prefix, 2, "prefix"), area, 2);
            PadCall.Run(this, "qrcode_call",
                () => OrvekaSignPad.qrcode_call((uint)Port, (uint)Speed, area, path));
        }

        public Task ShowPictureAsync(string bmpPath, byte[] prefix,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Text(bmpPath, "bmpPath");
            PadArguments.Exact(prefix, 2, "prefix");
            return PadCall.RunAsync(() => ShowPicture(bmpPath, prefix), cancellationToken);
        }
    }
}
