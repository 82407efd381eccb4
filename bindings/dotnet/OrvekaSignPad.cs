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

        // field3, field20, field1, field10 and field14 are fixed-size areas: the library sends
        // exactly this many bytes of each (a NUL is one of them, it ends nothing), so an array
        // of another length is refused with ArgumentException before the call.
        public const int EbField1Size = 1;
        public const int EbField3Size = 3;
        public const int EbField10Size = 10;
        public const int EbField14Size = 14;
        public const int EbField20Size = 20;

        /// Payment: field3, field20, field1, field10 and field14 of exactly 3, 20, 1, 10 and 14
        /// bytes (else ArgumentException, nothing called); answer of EbTransAppAnswerSize.
        public static int EbTransApp(int port, int speed, byte[] field3, byte[] field20,
            byte[] field1, byte[] amount, byte[] field10, byte[] field14, byte[] answer)
        {
            RequireFixedArea(field3, EbField3Size, nameof(field3));
            RequireFixedArea(field20, EbField20Size, nameof(field20));
            RequireFixedArea(field1, EbField1Size, nameof(field1));
            RequireFixedArea(field10, EbField10Size, nameof(field10));
            RequireFixedArea(field14, EbField14Size, nameof(field14));
            return EbTransAppExport(port, speed, field3, field20, field1, amount, field10, field14,
                answer);
        }

        /// Charge: field14, field10 and field1 of exactly 14, 10 and 1 bytes (else
        /// ArgumentException, nothing called); answer of EbChargContactAnswerSize.
        public static int EbChargContact(int port, int speed, byte[] field14, byte[] amount,
            byte[] field10, byte[] field1, byte[] answer)
        {
            RequireFixedArea(field14, EbField14Size, nameof(field14));
            RequireFixedArea(field10, EbField10Size, nameof(field10));
            RequireFixedArea(field1, EbField1Size, nameof(field1));
            return EbChargContactExport(port, speed, field14, amount, field10, field1, answer);
        }

        // A null area is left to the library, which refuses it with ORVEKA_REQUEST_FAILED.
        static void RequireFixedArea(byte[] area, int size, string name)
        {
            if (area != null && area.Length != size)
                throw new ArgumentException(
                    name + " is a fixed-size area of " + size + " bytes, not " + area.Length,
                    name);
        }

        [DllImport(Library, CallingConvention = Convention, EntryPoint = "EbTransApp")]
        static extern int EbTransAppExport(int port, int speed, byte[] field3, byte[] field20,
            byte[] field1, byte[] amount, byte[] field10, byte[] field14, byte[] answer);
        [DllImport(Library, CallingConvention = Convention, EntryPoint = "EbChargContact")]
        static extern int EbChargContactExport(int port, int speed, byte[] field14,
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

        // ---- Watching a call, and a bound on the customer's wait (library 0.3) ----

        // OrvekaEvent.kind
        public const int ORVEKA_EVENT_CALL_STARTED = 1;
        public const int ORVEKA_EVENT_PAD_READY = 2;
        public const int ORVEKA_EVENT_REQUEST_TAKEN = 3;
        public const int ORVEKA_EVENT_PEN = 4;
        public const int ORVEKA_EVENT_PEN_UP = 5;
        public const int ORVEKA_EVENT_SIGN_RESTARTED = 6;
        public const int ORVEKA_EVENT_WINDOW_OPENED = 7;
        public const int ORVEKA_EVENT_WINDOW_CLOSED = 8;
        public const int ORVEKA_EVENT_CALL_ENDED = 9;
        /// Pen events that may wait for a slow handler; later points are dropped meanwhile.
        public const int ORVEKA_EVENT_PEN_QUEUE = 8192;
        /// What orveka_set_event_handler and orveka_set_wait_limit return when nothing changed.
        public const int ORVEKA_NOT_CHANGED = -1;

        /// One event, as the library sends it (fields are only ever added at the end).
        [StructLayout(LayoutKind.Sequential)]
        public struct OrvekaEvent
        {
            public int size;
            public int kind;
            public IntPtr function;  // the export's name, static ASCII text
            public uint ms;          // since the call began
            public int x, y;         // ORVEKA_EVENT_PEN only, else -1
            public int result;       // ORVEKA_EVENT_CALL_ENDED only, else 0

            public string Function { get { return Marshal.PtrToStringAnsi(function); } }
        }

        /// The library's handler type: __stdcall on x86 Windows, as every export.
        [UnmanagedFunctionPointer(Convention)]
        public delegate void OrvekaEventHandler(ref OrvekaEvent e, IntPtr context);

        /// One handler for the process (null removes it): 0, or -1 while a call runs. A
        /// delegate given here must stay referenced for as long as it is installed; the Event
        /// below does that for its own.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_set_event_handler(OrvekaEventHandler handler,
            IntPtr context);

        /// A bound in milliseconds on every wait for the customer or the operator (0: none);
        /// a call that runs out returns ORVEKA_CANCELLED. Returns the previous bound.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_set_wait_limit(int milliseconds);

        static readonly object eventLock = new object();
        static Action<OrvekaEvent> eventHandlers;
        // Referenced for the life of the program: the library holds only its function pointer.
        static readonly OrvekaEventHandler eventRelay = RelayEvent;

        /// Every event of every call, on a thread of the library's (one event at a time). An
        /// exception thrown in a handler is written to stderr and goes no further.
        public static event Action<OrvekaEvent> Event
        {
            add
            {
                lock (eventLock)
                {
                    bool first = eventHandlers == null;
                    eventHandlers += value;
                    if (first && orveka_set_event_handler(eventRelay, IntPtr.Zero) != 0)
                    {
                        eventHandlers -= value;
                        throw new InvalidOperationException("a call runs: no handler can be added");
                    }
                }
            }
            remove
            {
                lock (eventLock)
                {
                    eventHandlers -= value;
                    // While a call runs the relay stays installed and finds no handler.
                    if (eventHandlers == null) orveka_set_event_handler(null, IntPtr.Zero);
                }
            }
        }

        static void RelayEvent(ref OrvekaEvent e, IntPtr context)
        {
            Action<OrvekaEvent> handlers = eventHandlers;
            if (handlers == null) return;
            try { handlers(e); }
            catch (Exception fault) { Console.Error.WriteLine(fault); }
        }

        // ---- The signature as data (library 0.3) ----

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

        // ---- Ports and result names (library 0.3) ----

        /// The serial ports of this machine as a UTF-8 JSON array (one object per port: com,
        /// device, kind, usb, serialNumber, manufacturer, product, name, driver, byId, settings,
        /// inUse; see OrvekaSignPad.h). Returns the whole length; copies the text and a NUL only
        /// when size holds both; -3 for a negative size or a null output with size above 0.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_list_ports(byte[] json, int size);

        /// orveka_list_ports() as a string (the JSON array), or null when it cannot be read.
        public static string ListPorts()
        {
            int length = orveka_list_ports(null, 0);
            // Ports come and go between asking for the length and copying the text.
            for (int attempt = 0; attempt < 4 && length >= 0; ++attempt)
            {
                byte[] json = new byte[length + 256];
                int got = orveka_list_ports(json, json.Length);
                if (got >= 0 && got < json.Length) return System.Text.Encoding.UTF8.GetString(json, 0, got);
                length = got;
            }
            return null;
        }

        /// The header's name of a result code ("ORVEKA_CANCELLED"; "ORVEKA_OK" also for a
        /// positive sign data length; "unknown result" otherwise); static text, never freed.
        [DllImport(Library, CallingConvention = Convention)]
        private static extern IntPtr orveka_result_name(int result);

        /// orveka_result_name() as a string.
        public static string ResultName(int result)
        {
            return Marshal.PtrToStringAnsi(orveka_result_name(result));
        }

        // ---- Why a call failed (0.4) ----

        /// The reason of the last call on this thread (ORVEKA_REASON_*: OrvekaReason), read on the
        /// thread that made the call.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern int orveka_last_reason();

        [DllImport(Library, CallingConvention = Convention)]
        private static extern IntPtr orveka_reason_name(int reason);

        /// orveka_reason_name() as a string ("BUSY"; "UNKNOWN" for another value).
        public static string ReasonName(int reason)
        {
            return Marshal.PtrToStringAnsi(orveka_reason_name(reason));
        }
        // ---- The signature as evidence (library 0.4) ----

        /// A fifth format of orveka_last_signature: the evidence record, UTF-8 JSON
        /// (docs/evidence.md): the bound document's digest, the pad's answer, every point with
        /// its time and the PNG. Never a key or a PIN.
        public const int ORVEKA_SIGNATURE_EVIDENCE = 5;

        /// Binds a document to this thread's next signature call: "sha256" with 32 bytes or
        /// "sha512" with 64. Returns 0, or -3 for anything else (then none is bound). That
        /// call ends the binding whatever its outcome.
        [DllImport(Library, CallingConvention = Convention, CharSet = CharSet.Ansi,
            BestFitMapping = false, ThrowOnUnmappableChar = true)]
        public static extern int orveka_bind_document(string algorithm, byte[] digest, int size);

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
