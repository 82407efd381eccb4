// The outcomes of OrvekaPad calls, read out of the library on the thread that made the call.
using System.Text;

namespace Orveka
{
    public sealed class Signature
    {
        internal Signature(string serial, byte[] signData, byte[] trailer, string bmpPath,
            string warning)
        {
            Serial = serial;
            SignData = signData;
            Trailer = trailer;
            BmpPath = bmpPath;
            Warning = warning;
            Bmp = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_BMP);
            Png = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_PNG);
            Svg = Utf8(OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_SVG));
            PointsJson =
                Utf8(OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_POINTS_JSON));
            EvidenceJson =
                Utf8(OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_EVIDENCE));
        }

        /// The pad's serial number (16 characters); null after SignTest, which stores it as
        /// the Sign-SerialNo setting instead.
        public string Serial { get; }
        /// The encrypted sign data, exactly as long as the library said; null after SignTest.
        public byte[] SignData { get; }
        /// The 32-byte sign trailer (zeros when the pad sent none); null after SignTest.
        public byte[] Trailer { get; }
        /// The 128x64 one-bit BMP (1086 bytes), or null when the pad's sign data could not be
        /// read into a picture.
        public byte[] Bmp { get; }
        /// The same picture as a PNG, or null as Bmp.
        public byte[] Png { get; }
        /// The pen strokes as an SVG drawing (viewBox 0 0 128 64, one path per stroke).
        public string Svg { get; }
        /// The pen strokes as JSON: {"width":128,"height":64,"strokes":[{"points":[...]}]}.
        public string PointsJson { get; }
        /// The evidence record (docs/evidence.md): the document bound with Sign's digest, the
        /// pad's answer, the points and the PNG; null with a library older than 0.4.
        public string EvidenceJson { get; }
        /// Where the BMP file was written when the caller named one, else null.
        public string BmpPath { get; }
        /// The library's error line of a call that succeeded in part (the BMP file could not
        /// be written), else null.
        public string Warning { get; }

        static string Utf8(byte[] text)
        {
            return text == null ? null : Encoding.UTF8.GetString(text);
        }
    }

    /// What rf_call read from a card.
    public sealed class CardReading
    {
        internal CardReading(byte extra, string data)
        {
            Extra = extra;
            Data = data;
        }

        /// The pad's one extra byte.
        public byte Extra { get; }
        /// The card data (up to 40 characters).
        public string Data { get; }
    }

    /// What EbBeforeTransApp answered: the 2-byte type and the 400-byte answer area.
    public sealed class EMoneyAnswer
    {
        internal EMoneyAnswer(byte[] type, byte[] answer)
        {
            Type = type;
            Answer = answer;
        }

        public byte[] Type { get; }
        public byte[] Answer { get; }
    }
}
