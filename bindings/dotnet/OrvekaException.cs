// The one exception OrvekaPad throws for a call the library refused or that failed on the pad.
using System;

namespace Orveka
{
    /// The library's result codes, as OrvekaException.Result gives them.
    public enum OrvekaResult
    {
        Ok = OrvekaSignPad.ORVEKA_OK,
        /// The COM port cannot be opened or configured, another call is running, or a settings
        /// write failed.
        PortFailed = OrvekaSignPad.ORVEKA_PORT_FAILED,
        /// The pad did not pass the device check.
        DeviceCheckFailed = OrvekaSignPad.ORVEKA_DEVICE_CHECK_FAILED,
        /// The pad did not accept the request, it was cancelled on the pad, or its answer did
        /// not arrive.
        RequestFailed = OrvekaSignPad.ORVEKA_REQUEST_FAILED,
        /// No usable answer from the pad, or the amount was refused.
        NoAnswer = OrvekaSignPad.ORVEKA_NO_ANSWER,
        /// Cancelled on the PC (the operator's Esc, orveka_cancel, or the wait limit ran out).
        Cancelled = OrvekaSignPad.ORVEKA_CANCELLED,
        /// No pad model is stored, or a key the call needs is missing or malformed.
        NotConfigured = OrvekaSignPad.ORVEKA_NOT_CONFIGURED,
    }

    /// Why a call failed (orveka_last_reason): each refines a result code, never changes it.
    public enum OrvekaReason
    {
        None = 0,
        Busy = 1,
        PortNotFound = 2,
        PortInUse = 3,
        PortPermission = 4,
        PortFailed = 5,
        LineLost = 6,
        NoPad = 7,
        PadRefused = 8,
        NoAnswer = 9,
        BadAnswer = 10,
        CancelledByCaller = 11,
        CancelledByOperator = 12,
        CancelledOnPad = 13,
        CustomerAbsent = 14,
        NoWindow = 15,
        NotConfigured = 16,
        BadArgument = 17,
        FileFailed = 18,
    }

    /// A call that returned a negative result: which export, its result code and the library's
    /// error line (orveka_last_error, read on the thread that made the call). The Message is
    /// "export: error line".
    public class OrvekaException : Exception
    {
        public OrvekaException(string function, int result, string errorLine)
            : this(function, result, errorLine, (int)OrvekaReason.None)
        {
        }

        public OrvekaException(string function, int result, string errorLine, int reason)
            : base(MessageOf(function, result, errorLine))
        {
            Function = function;
            Code = result;
            ErrorLine = errorLine ?? "";
            Reason = (OrvekaReason)reason;
        }

        /// The exception for a failed call: BusyException for a call refused because another
        /// runs, else OrvekaException with the reason.
        public static OrvekaException For(string function, int result, string errorLine,
            int reason)
        {
            if (reason == (int)OrvekaReason.Busy)
                return new BusyException(function, result, errorLine);
            return new OrvekaException(function, result, errorLine, reason);
        }

        /// Why the call failed, beyond its result code (None from a library before 0.4).
        public OrvekaReason Reason { get; }

        /// The export that failed ("keypad_call").
        public string Function { get; }
        /// The result code as the library returned it.
        public int Code { get; }
        /// The result code by name; a code this binding does not know keeps its number.
        public OrvekaResult Result { get { return (OrvekaResult)Code; } }
        /// The library's one-line English reason; empty where it gave none.
        public string ErrorLine { get; }

        static string MessageOf(string function, int result, string errorLine)
        {
            if (!string.IsNullOrEmpty(errorLine)) return function + ": " + errorLine;
            return function + " returned " + result + " (" + (OrvekaResult)result + ")";
        }
    }

    /// Refused because another call of the library is running (result -1, reason Busy): try
    /// again once that call has ended.
    public class BusyException : OrvekaException
    {
        public BusyException(string function, int result, string errorLine)
            : base(function, result, errorLine, (int)OrvekaReason.Busy)
        {
        }
    }
}
