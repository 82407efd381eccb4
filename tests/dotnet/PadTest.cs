// The OrvekaPad class (bindings/dotnet) against the real library and the simulated pads that
// scripts/dotnet-test.sh serves: a customer who keys 1234 and signs on port PORT, and one who
// never acts on port IDLE_PORT. Each check prints one line; the exit status is the number of
// failed checks. The model is already stored (BindingTest ran first).
//
//   mono PadTest.exe PORT IDLE_PORT FOLDER
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Threading;
using System.Threading.Tasks;
using Orveka;

static class PadTest
{
    static int failures;

    static void Check(bool ok, string what)
    {
        Console.WriteLine("{0} {1}", ok ? "ok  " : "FAIL", what);
        if (!ok) failures++;
    }

    static Exception Thrown(Action call)
    {
        try
        {
            call();
            return null;
        }
        catch (Exception e)
        {
            return e;
        }
    }

    // Every argument the class can check is refused before the library sees it: no event.
    static void CheckRefusedArguments(int port)
    {
        var pad = new OrvekaPad(port);
        int events = 0;
        pad.Event += (sender, e) => Interlocked.Increment(ref events);
        byte[] b1 = new byte[1], b3 = new byte[3], b10 = new byte[10], b14 = new byte[14],
               b20 = new byte[20];
        var cases = new List<Tuple<string, Action>> {
            Tuple.Create<string, Action>("port 0", () => new OrvekaPad(0)),
            Tuple.Create<string, Action>("port 256", () => new OrvekaPad(256)),
            Tuple.Create<string, Action>("speed 12345", () => new OrvekaPad(port, 12345)),
            Tuple.Create<string, Action>("a zero wait limit",
                () => pad.WaitLimit = TimeSpan.Zero),
            Tuple.Create<string, Action>("model PDX-9999", () => OrvekaPad.SetModel("PDX-9999")),
            Tuple.Create<string, Action>("a null model", () => OrvekaPad.SetModel(null)),
            Tuple.Create<string, Action>("a sign amount of 11 bytes",
                () => pad.Sign("12345678901")),
            Tuple.Create<string, Action>("a null sign amount", () => pad.Sign(null)),
            Tuple.Create<string, Action>("a sha256 digest of 31 bytes",
                () => pad.Sign("5000", null, "sha256", new byte[31])),
            Tuple.Create<string, Action>("a digest algorithm \"md5\"",
                () => pad.Sign("5000", null, "md5", new byte[16])),
            Tuple.Create<string, Action>("a card amount \"12a\"", () => pad.ReadCard("12a")),
            Tuple.Create<string, Action>("an empty card amount", () => pad.ReadCard("")),
            Tuple.Create<string, Action>("a card amount of 11 digits",
                () => pad.ReadCard("12345678901")),
            Tuple.Create<string, Action>("a picture prefix of 3 bytes",
                () => pad.ShowPicture("x.bmp", new byte[3])),
            Tuple.Create<string, Action>("11 cash IC accounts",
                () => pad.ChooseCashIcAccount(new string[11], new byte[2])),
            Tuple.Create<string, Action>("a cash IC tail of 1 byte",
                () => pad.ChooseCashIcAccount(new[] { "a" }, new byte[1])),
            Tuple.Create<string, Action>("EbTransApp field20 of 19 bytes",
                () => pad.EbTransApp(b3, new byte[19], b1, "5000", b10, b14)),
            Tuple.Create<string, Action>("EbTransApp field14 of 15 bytes",
                () => pad.EbTransApp(b3, b20, b1, "5000", b10, new byte[15])),
            Tuple.Create<string, Action>("EbChargContact field1 of 0 bytes",
                () => pad.EbChargContact(b14, "5000", b10, new byte[0])),
            Tuple.Create<string, Action>("EbIssuerLimit field of 3 bytes",
                () => pad.EbIssuerLimit(b3)),
            Tuple.Create<string, Action>("EbTransCan2 display line of 17 bytes",
                () => pad.EbTransCan2("t", new string('x', 17))),
            Tuple.Create<string, Action>("ResEbTransCon type \"02\"",
                () => pad.ResEbTransCon("02", "t")),
            Tuple.Create<string, Action>("SignAsync with an amount of 11 bytes",
                () => pad.SignAsync("12345678901")),
        };
        foreach (var c in cases)
        {
            Exception e = Thrown(c.Item2);
            Check(e is ArgumentException, "refused before the call: " + c.Item1 +
                (e is ArgumentException ? "" : " (got " + (e == null ? "none" : e.GetType().Name) + ")"));
        }
        Check(events == 0, "no refused argument reached the library (events: " + events + ")");
    }

    static void CheckKeypadAndEvents(int port)
    {
        var pad = new OrvekaPad(port);
        var kinds = new List<PadEventKind>();
        object sender = null;
        string function = null;
        int ended = 1;
        pad.Event += (s, e) =>
        {
            lock (kinds) kinds.Add(e.Kind);
            sender = s;
            function = e.Function;
            if (e.Kind == PadEventKind.CallEnded) ended = e.Result;
        };
        string number = pad.ReadKeypad();
        Check(number == "1234", "ReadKeypad gives the pad's 1234 (got \"" + number + "\")");
        Check(kinds.Count >= 4 && kinds[0] == PadEventKind.CallStarted &&
                  kinds.Contains(PadEventKind.RequestTaken) &&
                  kinds[kinds.Count - 1] == PadEventKind.CallEnded && ended == 0,
              "Event: CallStarted ... RequestTaken ... CallEnded with 0 (got " +
                  string.Join(",", kinds) + ")");
        Check(ReferenceEquals(sender, pad) && function == "keypad_call",
              "each event comes from the pad and names keypad_call");

        var other = new OrvekaPad(port);
        number = other.ReadKeypadAsync().Result;
        Check(number == "1234" && kinds.Count > 0 &&
                  kinds.FindAll(k => k == PadEventKind.CallStarted).Count == 1,
              "ReadKeypadAsync gives 1234, and another pad's call raises no event here");
    }

    static void CheckSignature(int port, string folder)
    {
        var pad = new OrvekaPad(port);
        int pens = 0;
        pad.Event += (s, e) => { if (e.Kind == PadEventKind.Pen) pens++; };
        string before = Directory.GetFiles(Path.GetTempPath(), "orveka-signature-*").Length + "";
        Signature signature = pad.Sign("5000");
        Check(signature.Serial.Length == 16, "Sign: the pad's 16-character serial number");
        Check(signature.SignData.Length > 0 && signature.SignData.Length % 8 == 0 &&
                  signature.SignData.Length <= OrvekaSignPad.SignDataSize,
              "Sign: the sign data, as long as the library said (" +
                  signature.SignData.Length + " bytes)");
        Check(signature.Trailer.Length == OrvekaSignPad.TrailerSize, "Sign: the 32-byte trailer");
        Check(signature.Bmp != null && signature.Bmp.Length == 1086 &&
                  signature.Bmp[0] == (byte)'B' && signature.Bmp[1] == (byte)'M',
              "Sign: the 1086-byte BMP");
        byte[] pngMagic = { 0x89, (byte)'P', (byte)'N', (byte)'G', 0x0D, 0x0A, 0x1A, 0x0A };
        Check(signature.Png != null && signature.Png.Length > 8 &&
                  Convert.ToBase64String(signature.Png, 0, 8) == Convert.ToBase64String(pngMagic),
              "Sign: the PNG");
        Check(signature.Svg != null && signature.Svg.Contains("viewBox=\"0 0 128 64\"") &&
                  signature.Svg.Contains("<path"),
              "Sign: the SVG with its strokes");
        int points = signature.PointsJson == null ? -1
            : signature.PointsJson.Split(new[] { "\"x\":" }, StringSplitOptions.None).Length - 1;
        Check(signature.PointsJson != null && signature.PointsJson.StartsWith("{\"width\":128") &&
                  points > 0 && points == pens,
              "Sign: the points JSON holds every pen point of the Event (" + points + " and " +
                  pens + ")");
        Check(signature.BmpPath == null && signature.Warning == null &&
                  Directory.GetFiles(Path.GetTempPath(), "orveka-signature-*").Length + "" == before,
              "Sign without a path leaves no file behind");

        // On a worker thread: the signature is read on the thread that made the call.
        string bmp = Path.Combine(folder, "pad_test.bmp");
        File.Delete(bmp);
        Signature kept = pad.SignAsync("5000", bmp).Result;
        Check(kept.BmpPath == bmp && File.Exists(bmp) && kept.Png != null &&
                  Convert.ToBase64String(File.ReadAllBytes(bmp)) ==
                      Convert.ToBase64String(kept.Bmp),
              "SignAsync writes the BMP file named, the same bytes as Bmp, and the PNG");

        // The document's digest, bound on the worker thread that signs.
        byte[] digest = new byte[64];
        for (int i = 0; i < digest.Length; ++i) digest[i] = (byte)(i * 7);
        string digestHex = BitConverter.ToString(digest).Replace("-", "").ToLowerInvariant();
        Signature bound = pad.SignAsync("5000", null, "sha512", digest).Result;
        Check(bound.EvidenceJson != null &&
                  bound.EvidenceJson.Contains("\"document\":{\"algorithm\":\"sha512\",\"digest\":\"" +
                      digestHex + "\"}"),
              "SignAsync with a digest: the evidence record states the document");
        Check(pad.Sign("5000").EvidenceJson.Contains("\"document\":null"),
              "the next Sign without one states none");
    }

    static void CheckFailures(int idlePort)
    {
        // A port with no device: the error line names it.
        var nowhere = new OrvekaPad(200);
        var e = Thrown(() => nowhere.ReadKeypad()) as OrvekaException;
        Check(e != null && e.Result == OrvekaResult.PortFailed && e.Function == "keypad_call" &&
                  e.Reason == OrvekaReason.PortNotFound && !(e is BusyException) &&
                  e.ErrorLine.Contains("COM200") && e.Message == "keypad_call: " + e.ErrorLine,
              "a port with no device: OrvekaException PortFailed with the error line (" +
                  (e == null ? "none" : e.Message) + ")");

        // The customer never acts: the wait limit ends the call.
        var idle = new OrvekaPad(idlePort) { WaitLimit = TimeSpan.FromMilliseconds(400) };
        var clock = Stopwatch.StartNew();
        e = Thrown(() => idle.ReadKeypad()) as OrvekaException;
        Check(e != null && e.Result == OrvekaResult.Cancelled &&
                  e.Reason == OrvekaReason.CustomerAbsent && e.ErrorLine.Contains("did not act"),
              "WaitLimit: OrvekaException Cancelled, \"" + (e == null ? "" : e.ErrorLine) +
                  "\" after " + clock.ElapsedMilliseconds + " ms");

        // A call made while another runs (here from its event handler): BusyException, whose
        // result is -1 as a failed port's.
        Exception busy = null;
        EventHandler<PadEventArgs> tryAnother = (s, ev) =>
        {
            if (ev.Kind == PadEventKind.CallStarted) busy = Thrown(() => nowhere.ReadKeypad());
        };
        idle.Event += tryAnother;
        Thrown(() => idle.ReadKeypad());
        idle.Event -= tryAnother;
        Check(busy is BusyException && ((OrvekaException)busy).Result == OrvekaResult.PortFailed,
              "a call while another runs: BusyException (" +
                  (busy == null ? "none" : busy.GetType().Name) + ")");

        // A token cancelled during the call: the Task is cancelled, the wait ended.
        idle.WaitLimit = Timeout.InfiniteTimeSpan;
        var windows = new List<PadEventKind>();
        int ended = 0;
        idle.Event += (s, ev) =>
        {
            lock (windows) windows.Add(ev.Kind);
            if (ev.Kind == PadEventKind.CallEnded) ended = ev.Result;
        };
        using (var source = new CancellationTokenSource())
        {
            Task<string> entry = idle.ReadKeypadAsync(source.Token);
            source.CancelAfter(300);
            clock.Restart();
            Exception outcome = Thrown(() => entry.Wait(TimeSpan.FromSeconds(30)));
            Check(entry.IsCanceled && outcome is AggregateException &&
                      ((AggregateException)outcome).InnerException is OperationCanceledException,
                  "ReadKeypadAsync with a token cancelled while the pad waits: a cancelled Task (" +
                      entry.Status + " after " + clock.ElapsedMilliseconds + " ms)");
            Check(windows.Count > 1 && windows[windows.Count - 1] == PadEventKind.CallEnded &&
                      ended == OrvekaSignPad.ORVEKA_CANCELLED,
                  "... the call ended with ORVEKA_CANCELLED (" + string.Join(",", windows) +
                      ": " + ended + ")");
        }

        // A token cancelled at once: no call at all.
        windows.Clear();
        using (var source = new CancellationTokenSource())
        {
            source.Cancel();
            Task<Signature> signing = idle.SignAsync("5000", null, source.Token);
            Thrown(() => signing.Wait(TimeSpan.FromSeconds(30)));
            Check(signing.IsCanceled && windows.Count == 0,
                  "SignAsync with a cancelled token: a cancelled Task, nothing called");
        }

        // Cancelled as the call starts, before the port is open: the cancel is not lost.
        using (var source = new CancellationTokenSource())
        {
            EventHandler<PadEventArgs> cancelAtStart = (s, ev) =>
            {
                if (ev.Kind == PadEventKind.CallStarted) source.Cancel();
            };
            idle.Event += cancelAtStart;
            Task<string> entry = idle.ReadKeypadAsync(source.Token);
            Thrown(() => entry.Wait(TimeSpan.FromSeconds(30)));
            idle.Event -= cancelAtStart;
            Check(entry.IsCanceled && ended == OrvekaSignPad.ORVEKA_CANCELLED,
                "ReadKeypadAsync cancelled at CallStarted: a cancelled Task (" + entry.Status +
                    ")");
        }
    }

    static int Main(string[] args)
    {
        int port = int.Parse(args[0]);
        int idlePort = int.Parse(args[1]);
        string folder = args[2];
        Check(OrvekaPad.LibraryVersion.StartsWith("0."), "LibraryVersion " +
            OrvekaPad.LibraryVersion);
        CheckRefusedArguments(port);
        OrvekaPad.SetModel("PDX-5020");
        CheckKeypadAndEvents(port);
        CheckSignature(port, folder);
        CheckFailures(idlePort);
        return failures;
    }
}
