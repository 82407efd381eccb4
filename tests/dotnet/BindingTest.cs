// The C# declarations (bindings/dotnet/OrvekaSignPad.cs) against the real library and the
// simulated pad that scripts/dotnet-test.sh serves on port PORT: each check prints one line, and
// the exit status is the number of failed checks.
//
//   mono BindingTest.exe PORT FOLDER     (FOLDER receives the signature's BMP file)
using System;
using System.IO;
using Orveka;

static class BindingTest
{
    static int failures;

    static void Check(bool ok, string what)
    {
        Console.WriteLine("{0} {1}", ok ? "ok  " : "FAIL", what);
        if (!ok) failures++;
    }

    // Throws ArgumentException before the call, or gives the call's result.
    static bool Refused(Func<int> call)
    {
        try
        {
            call();
            return false;
        }
        catch (ArgumentException)
        {
            return true;
        }
    }

    // The e-money fields the library sends at a fixed size: another size is refused before the
    // call (which, with no model stored yet, would return ORVEKA_NOT_CONFIGURED).
    static void CheckFixedSizeEMoneyAreas()
    {
        byte[] amount = OrvekaSignPad.Text("5000");
        byte[] answer = new byte[OrvekaSignPad.EbTransAppAnswerSize];
        Func<byte[][], int> payment = f => OrvekaSignPad.EbTransApp(5, 38400, f[0], f[1], f[2],
            amount, f[3], f[4], answer);
        Func<byte[][], int> charge = f => OrvekaSignPad.EbChargContact(5, 38400, f[0], amount,
            f[1], f[2], answer);
        var cases = new[] {
            Tuple.Create("EbTransApp", payment, new[] { 3, 20, 1, 10, 14 },
                new[] { "field3", "field20", "field1", "field10", "field14" }),
            Tuple.Create("EbChargContact", charge, new[] { 14, 10, 1 },
                new[] { "field14", "field10", "field1" }),
        };
        foreach (var c in cases)
        {
            int[] sizes = c.Item3;
            Func<byte[][]> exact = () => Array.ConvertAll(sizes, n => new byte[n]);
            for (int i = 0; i < sizes.Length; i++)
            {
                foreach (int wrong in new[] { 0, sizes[i] - 1, sizes[i] + 1 })
                {
                    if (wrong == 0 && sizes[i] == 1) continue;  // the size - 1 case
                    byte[][] fields = exact();
                    fields[i] = new byte[wrong];
                    Check(Refused(() => c.Item2(fields)), c.Item1 + " refuses " + c.Item4[i] +
                        " of " + wrong + " bytes (" + sizes[i] + " wanted)");
                }
            }
            Check(c.Item2(exact()) == OrvekaSignPad.ORVEKA_NOT_CONFIGURED,
                c.Item1 + " with every area at its size reaches the library");
        }
    }

    static int Main(string[] args)
    {
        uint port = uint.Parse(args[0]);
        string folder = args[1];

        // Before anything is configured: no window open, and every call refuses.
        Check(OrvekaSignPad.orveka_cancel() == 0, "orveka_cancel with no window open returns 0");
        byte[] untouched = new byte[OrvekaSignPad.EntrySize];
        Check(OrvekaSignPad.keypad_call(port, 38400, untouched) ==
                  OrvekaSignPad.ORVEKA_NOT_CONFIGURED,
              "keypad_call without a model returns ORVEKA_NOT_CONFIGURED");
        Check(Array.TrueForAll(untouched, b => b == 0), "... and leaves its result area alone");
        CheckFixedSizeEMoneyAreas();

        Check(OrvekaSignPad.set_signpad(OrvekaSignPad.ModelRecord("PDX-5020")) ==
                  OrvekaSignPad.ORVEKA_OK,
              "set_signpad stores the model");

        // The simulated customer keys 1234 on the pad.
        byte[] number = new byte[OrvekaSignPad.EntrySize];
        int result = OrvekaSignPad.keypad_call(port, 38400, number);
        Check(result == OrvekaSignPad.ORVEKA_OK, "keypad_call returns 0 (got " + result + ")");
        Check(OrvekaSignPad.FromText(number) == "1234", "keypad_call's number is the pad's 1234");

        // The simulated customer signs; the window (headless here) confirms after the pen-up.
        string bmp = Path.Combine(folder, "binding_test.bmp");
        File.Delete(bmp);
        byte[] serial = new byte[OrvekaSignPad.SerialSize];
        byte[] signData = new byte[OrvekaSignPad.SignDataSize];
        byte[] trailer = new byte[OrvekaSignPad.TrailerSize];
        int length = OrvekaSignPad.sign_call((int)port, 38400, OrvekaSignPad.Text("5000"), serial,
            signData, trailer, OrvekaSignPad.Text(bmp));
        Check(length > 0 && length <= OrvekaSignPad.SignDataSize && length % 8 == 0,
              "sign_call returns the sign data length (got " + length + ")");
        Check(length > 0 && Array.Exists(signData, b => b != 0), "the sign data is filled in");
        Check(OrvekaSignPad.FromText(serial).Length == OrvekaSignPad.SerialSize,
              "the pad's serial number fills its 16 bytes");
        Check(File.Exists(bmp) && new FileInfo(bmp).Length == 1086,
              "the signature is written as a 1086-byte BMP file");

        // The same signature as data, on this thread until its next call.
        byte[] asBmp = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_BMP);
        Check(asBmp != null && File.Exists(bmp) &&
                  Convert.ToBase64String(asBmp) == Convert.ToBase64String(File.ReadAllBytes(bmp)),
              "LastSignature(BMP) is the file's 1086 bytes");
        byte[] asPng = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_PNG);
        Check(asPng != null && asPng.Length > 8 && asPng[1] == (byte)'P' && asPng[2] == (byte)'N',
              "LastSignature(PNG) is a PNG");
        byte[] asSvg = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_SVG);
        Check(asSvg != null && System.Text.Encoding.UTF8.GetString(asSvg).Contains("<path"),
              "LastSignature(SVG) draws the strokes");
        byte[] asPoints = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_POINTS_JSON);
        Check(asPoints != null &&
                  System.Text.Encoding.UTF8.GetString(asPoints).StartsWith("{\"width\":128"),
              "LastSignature(POINTS_JSON) holds the points");
        // A refused binding leaves none behind for this thread's next signature.
        Check(OrvekaSignPad.orveka_bind_document("sha256", new byte[32], 32) ==
                  OrvekaSignPad.ORVEKA_OK &&
                  OrvekaSignPad.orveka_bind_document("sha256", new byte[31], 31) ==
                      OrvekaSignPad.ORVEKA_REQUEST_FAILED,
              "orveka_bind_document takes a whole digest and refuses a short one");
        byte[] asEvidence = OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_EVIDENCE);
        Check(asEvidence != null && System.Text.Encoding.UTF8.GetString(asEvidence)
                                        .StartsWith("{\"record\":\"orveka-signature-evidence\""),
              "LastSignature(EVIDENCE) is the evidence record");
        OrvekaSignPad.set_signpad(OrvekaSignPad.ModelRecord("PDX-5020"));
        Check(OrvekaSignPad.LastSignature(OrvekaSignPad.ORVEKA_SIGNATURE_PNG) == null &&
                  OrvekaSignPad.orveka_last_signature(OrvekaSignPad.ORVEKA_SIGNATURE_SVG, null,
                      0) == OrvekaSignPad.ORVEKA_NO_SIGNATURE,
              "the next call clears it");

        // The events of a call, through the Event and the library's handler delegate.
        var kinds = new System.Collections.Generic.List<int>();
        string function = null;
        int ended = 1;
        Action<OrvekaSignPad.OrvekaEvent> watch = e =>
        {
            lock (kinds) kinds.Add(e.kind);
            function = e.Function;
            if (e.kind == OrvekaSignPad.ORVEKA_EVENT_CALL_ENDED) ended = e.result;
        };
        Action<OrvekaSignPad.OrvekaEvent> faulty = e => { throw new Exception("handler fault"); };
        OrvekaSignPad.Event += watch;
        OrvekaSignPad.Event += faulty;
        result = OrvekaSignPad.keypad_call(port, 38400, number);
        OrvekaSignPad.Event -= faulty;
        OrvekaSignPad.Event -= watch;
        Check(result == OrvekaSignPad.ORVEKA_OK, "keypad_call with a handler returns 0");
        Check(kinds.Count >= 5 && kinds[0] == OrvekaSignPad.ORVEKA_EVENT_CALL_STARTED &&
                  kinds[1] == OrvekaSignPad.ORVEKA_EVENT_PAD_READY &&
                  kinds[2] == OrvekaSignPad.ORVEKA_EVENT_REQUEST_TAKEN &&
                  kinds[kinds.Count - 1] == OrvekaSignPad.ORVEKA_EVENT_CALL_ENDED && ended == 0,
              "the Event has CALL_STARTED, PAD_READY, REQUEST_TAKEN ... CALL_ENDED (got " +
                  string.Join(",", kinds) + ")");
        Check(function == "keypad_call", "each event names its export");
        Check(OrvekaSignPad.orveka_set_wait_limit(2500) == 0 &&
                  OrvekaSignPad.orveka_set_wait_limit(0) == 2500,
              "orveka_set_wait_limit returns the previous bound");

        // Texts for the pad: code page 949 where the runtime has it.
        if (OrvekaSignPad.Cp949 != null)
        {
            byte[] won = OrvekaSignPad.Text("\uC6D0");  // "won", two bytes in code page 949
            Check(won.Length == 3 && won[0] == 0xBF && won[1] == 0xF8 && won[2] == 0,
                  "Text gives code page 949 bytes and a NUL");
        }
        else
        {
            Console.WriteLine("skip code page 949 is not available in this runtime");
        }
        // The port list names the simulated pad's port; the result names are the header's.
        string ports = OrvekaSignPad.ListPorts();
        Check(ports != null && ports.StartsWith("[") && ports.Contains("\"com\":" + port + ",") &&
              ports.Contains("\"kind\":\"pseudo-terminal\""), "ListPorts names COM" + port);
        Check(OrvekaSignPad.orveka_list_ports(null, 16) == OrvekaSignPad.ORVEKA_REQUEST_FAILED,
              "orveka_list_ports refuses a null buffer with a size");
        Check(OrvekaSignPad.ResultName(OrvekaSignPad.ORVEKA_CANCELLED) == "ORVEKA_CANCELLED" &&
              OrvekaSignPad.ResultName(-7) == "unknown result", "ResultName");
        return failures;
    }
}
