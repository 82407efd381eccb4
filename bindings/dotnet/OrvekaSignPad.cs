// C# declarations of every export of OrvekaSignPad (include/OrvekaSignPad.h).
//
// One file to add to a .NET or Mono project. Every call blocks until the pad (or the operator in
// the library's window) has finished: call from a worker thread and use orveka_cancel() to end
// a window from elsewhere. Texts are NUL-terminated code page 949 bytes, as the pad shows them:
// Text() makes them from a string (where the runtime has code page 949; otherwise pass byte[]
// of your own), FromText() reads an output area back. Output areas are byte[] of the sizes below.
// The x86 DLL uses __stdcall; the attribute is ignored on x64 and on Linux, where the same
// declarations load libOrvekaSignPad.so.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Orveka
{
    public static class OrvekaSignPad
    {
        const string Library = "OrvekaSignPad";
        const CallingConvention Convention = CallingConvention.StdCall;

        // Result codes (the signature functions return the sign data length on success).
        public const int ORVEKA_OK = 0;
        public const int ORVEKA_PORT_FAILED = -1;
        public const int ORVEKA_DEVICE_CHECK_FAILED = -2;
        public const int ORVEKA_REQUEST_FAILED = -3;
        public const int ORVEKA_NO_ANSWER = -4;
        public const int ORVEKA_CANCELLED = -5;
        public const int ORVEKA_NOT_CONFIGURED = -6;

        // Sizes of the output areas.
        public const int SerialSize = 16;
        public const int SignDataSize = 1536;
        public const int TrailerSize = 32;
        public const int ModelRecordSize = 10;
        public const int EntrySize = 40;
        public const int PinFieldSize = 16;
        public const int CardDataSize = 40;
        public const int EbAnswerSize = 400;
        public const int EbTypeSize = 2;
        public const int EbTransAppAnswerSize = 345;
        public const int EbChargContactAnswerSize = 221;
        public const int EbTransCanAnswerSize = 227;
        public const int EbAmtBfCheckAnswerSize = 74;
        public const int CashIcAccountSize = 16;

        // ---- Signature ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int sign_call(int port, int speed, byte[] amount, byte[] serialOut,
            byte[] signData, byte[] trailer, byte[] bmpFile);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int sign_callA(int port, int speed, byte[] amount, byte[] serialOut,
            byte[] signData, byte[] trailer, byte[] bmpFile);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int SignTest(int port, byte[] modelRecord);

        // ---- Settings ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int set_signpad(byte[] modelRecord);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int set_signpadA(byte[] modelRecord);

        // ---- Keypad entry ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int keypad_call(uint port, uint speed, byte[] result);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int keypad_callA(uint port, uint speed, byte[] result);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int pin_call(byte[] requestText, uint port, uint speed,
            byte[] pinField);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int pin_callA(byte[] requestText, uint port, uint speed,
            byte[] pinField);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int keypadpin_call(uint port, uint speed, byte[] result);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int keypadpin_callA(uint port, uint speed, byte[] result);

        // ---- Card reading and display ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int rf_call(uint port, uint speed, byte[] amount, byte[] extraOut,
            byte[] cardData);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int rf_callA(uint port, uint speed, byte[] amount, byte[] extraOut,
            byte[] cardData);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int qrcode_call(uint port, uint speed, byte[] prefix, byte[] path);

        // ---- E-money requests (no window) ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbTermInstal(int port, int speed, byte[] selector,
            byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int ResEbTermInstal(int port, int speed, byte[] text);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbIssuerInfoBody(int port, int speed, byte[] selector,
            byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int ResEbIssuerInfoBody(int port, int speed, byte[] text);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbIssuerLimit(int port, int speed, byte[] field, byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int ResEbIssuerLimit(int port, int speed, byte[] text);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbIssuerCharg(int port, int speed, byte[] field, byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int ResEbIssuerCharg(int port, int speed, byte[] text);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbTransCan2(int port, int speed, byte[] text,
            byte[] displayLine);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int ResEbTransCon(int port, int speed, byte[] type, byte[] text);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbBeforeTransApp(int port, int speed, byte[] typeOut,
            byte[] answer);

        // ---- E-money card transactions (window) ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbTransApp(int port, int speed, byte[] field3, byte[] field20,
            byte[] field1, byte[] amount, byte[] field10, byte[] field14, byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbChargContact(int port, int speed, byte[] field14,
            byte[] amount, byte[] field10, byte[] field1, byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbTransCan(int port, int speed, byte[] text, byte[] amount,
            byte[] answer);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int EbAmtBfCheck(int port, int speed, byte[] answer);

        // ---- Cash IC card ----

        [DllImport(Library, CallingConvention = Convention)]
        public static extern int CashIC(int port, int speed, byte[] entry1, byte[] entry2,
            byte[] entry3, byte[] entry4, byte[] entry5, byte[] entry6, byte[] entry7,
            byte[] entry8, byte[] entry9, byte[] entry10, byte[] tail, byte[] account);

        // ---- Beyond the flat list ----

        /// From any thread: ends the library's open window as its Esc key would; 1 when a
        /// window was open, else 0.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_cancel();

        /// The loaded library's version, "major.minor.patch" (static text, never freed).
        [DllImport(Library, CallingConvention = Convention)]
        private static extern IntPtr orveka_version();

        /// orveka_version() as a string.
        public static string Version()
        {
            return Marshal.PtrToStringAnsi(orveka_version());
        }

        /// Why the last failing call made on this thread failed: one English UTF-8 line, empty
        /// after a success; returns its length and copies at most size - 1 bytes and a NUL.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_last_error(byte[] text, int size);

        /// orveka_last_error() as a string, read on the thread that made the call.
        public static string LastError()
        {
            int length = orveka_last_error(null, 0);
            if (length <= 0) return "";
            byte[] text = new byte[length + 1];
            orveka_last_error(text, text.Length);
            return System.Text.Encoding.UTF8.GetString(text, 0, length);
        }

        // ---- The signature as data (0.3 and up) ----

        // Formats of orveka_last_signature.
        public const int ORVEKA_SIGNATURE_BMP = 1;
        public const int ORVEKA_SIGNATURE_PNG = 2;
        public const int ORVEKA_SIGNATURE_SVG = 3;
        public const int ORVEKA_SIGNATURE_POINTS_JSON = 4;
        public const int ORVEKA_NO_SIGNATURE = -1;

        /// The last signature captured on this thread in one format: returns its whole length
        /// (copied only when size holds it; out may be null), ORVEKA_NO_SIGNATURE when there
        /// is none. Cleared by this thread's next call of another export.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_last_signature(int format, byte[] output, int size);

        /// orveka_last_signature() as bytes (SVG and POINTS_JSON are UTF-8 text), or null when
        /// there is none; read on the thread that made the signature call.
        public static byte[] LastSignature(int format)
        {
            int length = orveka_last_signature(format, null, 0);
            if (length < 0) return null;
            byte[] data = new byte[length];
            if (orveka_last_signature(format, data, length) != length) return null;
            return data;
        }

        // ---- Texts ----

        /// Code page 949, or null where the runtime has no such encoding (then pass bytes).
        public static Encoding Cp949
        {
            get
            {
                try { return Encoding.GetEncoding(949); }
                catch (Exception e) when (e is ArgumentException || e is NotSupportedException)
                {
                    return null;
                }
            }
        }

        /// The NUL-terminated code page 949 bytes of `text` (plain ASCII needs no code page).
        public static byte[] Text(string text)
        {
            Encoding encoding = Cp949;
            if (encoding == null)
            {
                foreach (char c in text)
                {
                    if (c > 0x7F)
                        throw new NotSupportedException(
                            "no code page 949 in this runtime: pass the bytes yourself");
                }
                encoding = Encoding.ASCII;
            }
            byte[] bytes = encoding.GetBytes(text);
            Array.Resize(ref bytes, bytes.Length + 1);
            return bytes;
        }

        /// The 10-byte model record set_signpad and SignTest take ("PDX-5020", NUL-padded).
        public static byte[] ModelRecord(string model)
        {
            byte[] record = new byte[ModelRecordSize];
            byte[] name = Encoding.ASCII.GetBytes(model);
            Array.Copy(name, record, Math.Min(name.Length, ModelRecordSize));
            return record;
        }

        /// An output area read back as text: up to its first NUL, or all of it.
        public static string FromText(byte[] area)
        {
            int length = Array.IndexOf(area, (byte)0);
            if (length < 0) length = area.Length;
            Encoding encoding = Cp949 ?? Encoding.ASCII;
            return encoding.GetString(area, 0, length);
        }
    }
}
