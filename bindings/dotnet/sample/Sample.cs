// A console POS in a few lines: takes a customer number and a signature from the pad on a COM
// port through the C# declarations (../OrvekaSignPad.cs).
//
//   mcs -out:Sample.exe ../OrvekaSignPad.cs Sample.cs
//   mono Sample.exe PORT [AMOUNT] [BMP]       (Windows: Sample.exe, OrvekaSignPad.dll beside it)
//
// The pad model and the keys are settings (HKCU\Software\ORVEKA on Windows). Exit status: 0 when
// both calls succeeded, else 1.
using System;
using Orveka;

static class Sample
{
    static int Main(string[] args)
    {
        if (args.Length < 1)
        {
            Console.Error.WriteLine("usage: Sample PORT [AMOUNT] [BMP]");
            return 2;
        }
        uint port = uint.Parse(args[0]);
        string amount = args.Length > 1 ? args[1] : "5000";
        string bmp = args.Length > 2 ? args[2] : "signature.bmp";

        byte[] number = new byte[OrvekaSignPad.EntrySize];
        int result = OrvekaSignPad.keypad_call(port, 38400, number);
        Console.WriteLine("keypad_call: {0}", result);
        if (result != OrvekaSignPad.ORVEKA_OK) return 1;
        Console.WriteLine("customer number: {0}", OrvekaSignPad.FromText(number));

        byte[] serial = new byte[OrvekaSignPad.SerialSize];
        byte[] signData = new byte[OrvekaSignPad.SignDataSize];
        byte[] trailer = new byte[OrvekaSignPad.TrailerSize];
        int length = OrvekaSignPad.sign_call((int)port, 38400, OrvekaSignPad.Text(amount), serial,
            signData, trailer, OrvekaSignPad.Text(bmp));
        Console.WriteLine("sign_call: {0}", length);
        if (length <= 0) return 1;
        Console.WriteLine("pad serial: {0}", OrvekaSignPad.FromText(serial));
        Console.WriteLine("sign data: {0} bytes, {1}", length,
            BitConverter.ToString(signData, 0, Math.Min(length, 16)) + (length > 16 ? "-..." : ""));
        Console.WriteLine("signature written to {0}", bmp);
        return 0;
    }
}
