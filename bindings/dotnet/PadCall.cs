// How OrvekaPad makes one export call: its wait limit and event watch around the call, a
// negative result turned into OrvekaException, and the Task variants with their cancellation.
using System;
using System.Threading;
using System.Threading.Tasks;

namespace Orveka
{
    static class PadCall
    {
        /// Runs one export on this thread; returns its result (>= 0) or throws.
        internal static int Run(OrvekaPad pad, string function, Func<int> call)
        {
            if (pad != null) OrvekaSignPad.orveka_set_wait_limit(pad.WaitLimitMilliseconds);
            Action<OrvekaSignPad.OrvekaEvent> relay = pad == null ? null : pad.EventRelay();
            bool watching = relay != null && Watch(relay);
            int result;
            try
            {
                result = call();
            }
            finally
            {
                if (watching) OrvekaSignPad.Event -= relay;
            }
            if (result < 0)
                throw OrvekaException.For(function, result, OrvekaSignPad.LastError(),
                    OrvekaSignPad.orveka_last_reason());
            return result;
        }

        // The library takes no new handler while a call runs; this call will then be refused
        // as "another call is running", which Run reports.
        static bool Watch(Action<OrvekaSignPad.OrvekaEvent> relay)
        {
            try
            {
                OrvekaSignPad.Event += relay;
                return true;
            }
            catch (InvalidOperationException)
            {
                return false;
            }
        }

        /// `work` on a thread of its own (the call blocks for as long as the customer takes).
        /// A token cancelled before the start gives a cancelled Task and no call; one cancelled
        /// during the call ends it through orveka_cancel, and the Task is cancelled when the
        /// call then returned ORVEKA_CANCELLED (a call the pad had finished keeps its outcome).
        internal static Task<T> RunAsync<T>(Func<T> work, CancellationToken token)
        {
            Func<T> cancellable = () =>
            {
                var relay = new CancelRelay();
                using (token.Register(relay.Cancel))
                {
                    try
                    {
                        // A cancel that came before the call began has no call to mark.
                        token.ThrowIfCancellationRequested();
                        return work();
                    }
                    catch (OrvekaException e) when (e.Result == OrvekaResult.Cancelled &&
                                                    token.IsCancellationRequested)
                    {
                        throw new OperationCanceledException(e.Message, e, token);
                    }
                    finally
                    {
                        relay.Finished();
                    }
                }
            };
            return Task.Factory.StartNew(cancellable, token, TaskCreationOptions.LongRunning,
                TaskScheduler.Default);
        }

        internal static Task RunAsync(Action work, CancellationToken token)
        {
            return RunAsync(() =>
            {
                work();
                return true;
            }, token);
        }

        // The library keeps one cancel for the call under way (its next wait ends at once), so
        // the relay asks once. Not on the canceller's thread: CancellationTokenSource.Cancel runs
        // this inline, and the call's own thread is inside the library.
        sealed class CancelRelay
        {
            volatile bool finished;

            internal void Cancel()
            {
                ThreadPool.QueueUserWorkItem(_ =>
                {
                    if (!finished) OrvekaSignPad.orveka_cancel();
                });
            }

            internal void Finished()
            {
                finished = true;
            }
        }
    }
}
