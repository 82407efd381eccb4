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

    /// A call that returned a negative result: which export, its result code and the library's
    /// error line (orveka_last_error, read on the thread that made the call). The Message is
    /// "export: error line".
    public class OrvekaException : Exception
    {
        public OrvekaException(string function, int result, string errorLine)
            : base(MessageOf(function, result, errorLine))
        {
            Function = function;
            Code = result;
            ErrorLine = errorLine ?? "";
        }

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
}
