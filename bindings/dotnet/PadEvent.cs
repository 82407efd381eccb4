// What OrvekaPad.Event hands its handlers: one event of a call, as the library sent it.
using System;

namespace Orveka
{
    public enum PadEventKind
    {
        CallStarted = OrvekaSignPad.ORVEKA_EVENT_CALL_STARTED,
        PadReady = OrvekaSignPad.ORVEKA_EVENT_PAD_READY,
        /// The pad took the request: now the customer acts.
        RequestTaken = OrvekaSignPad.ORVEKA_EVENT_REQUEST_TAKEN,
        /// A pen point (X, Y) in the pad's 128x64 space.
        Pen = OrvekaSignPad.ORVEKA_EVENT_PEN,
        /// The end of a stroke.
        PenUp = OrvekaSignPad.ORVEKA_EVENT_PEN_UP,
        /// The customer starts again: the strokes drawn so far are void.
        SignRestarted = OrvekaSignPad.ORVEKA_EVENT_SIGN_RESTARTED,
        WindowOpened = OrvekaSignPad.ORVEKA_EVENT_WINDOW_OPENED,
        WindowClosed = OrvekaSignPad.ORVEKA_EVENT_WINDOW_CLOSED,
        /// The last event of every call; Result holds the export's result.
        CallEnded = OrvekaSignPad.ORVEKA_EVENT_CALL_ENDED,
    }

    public sealed class PadEventArgs : EventArgs
    {
        internal PadEventArgs(OrvekaSignPad.OrvekaEvent e)
        {
            Kind = (PadEventKind)e.kind;
            Function = e.Function;
            Elapsed = TimeSpan.FromMilliseconds(e.ms);
            X = e.x;
            Y = e.y;
            Result = e.result;
        }

        public PadEventKind Kind { get; }
        /// The export the event belongs to ("sign_call").
        public string Function { get; }
        /// Since the call began; for a pen point, when the PC received it.
        public TimeSpan Elapsed { get; }
        /// The pen point for Kind == Pen, else -1.
        public int X { get; }
        public int Y { get; }
        /// The export's result for Kind == CallEnded, else 0.
        public int Result { get; }

        public override string ToString()
        {
            string text = Kind + " " + Function + " +" + (long)Elapsed.TotalMilliseconds + " ms";
            if (Kind == PadEventKind.Pen) text += " (" + X + "," + Y + ")";
            if (Kind == PadEventKind.CallEnded) text += " result " + Result;
            return text;
        }
    }
}
