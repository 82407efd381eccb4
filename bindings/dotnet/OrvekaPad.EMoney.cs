// The cash IC and e-money calls of OrvekaPad. Their areas are the pad's own records, so they go
// in and out as byte[] of the sizes the library works with (checked here: another size is an
// ArgumentException, nothing sent); texts are strings. The exchanges without a window cannot be
// cancelled once their request is on the pad: its answer may say that money moved.
using System;
using System.Collections.Generic;
using System.Threading;
using System.Threading.Tasks;

namespace Orveka
{
    public sealed partial class OrvekaPad
    {
        // ---- Cash IC card ----

        /// Lets the customer choose one of up to ten accounts on the pad (texts, empty ones
        /// allowed); `tail` is the 2-byte area sent after them. Returns the 16-byte account.
        public string ChooseCashIcAccount(IList<string> accounts, byte[] tail)
        {
            byte[][] entries = CashIcEntries(accounts);
            byte[] tailArea = PadArguments.Exact(tail, 2, "tail");
            var account = new byte[OrvekaSignPad.CashIcAccountSize];
            try
            {
                PadCall.Run(this, "CashIC", () => OrvekaSignPad.CashIC(Port, Speed, entries[0],
                    entries[1], entries[2], entries[3], entries[4], entries[5], entries[6],
                    entries[7], entries[8], entries[9], tailArea, account));
                return PadArguments.TakeSecret(account);
            }
            finally
            {
                Array.Clear(account, 0, account.Length);
            }
        }

        public Task<string> ChooseCashIcAccountAsync(IList<string> accounts, byte[] tail,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            CashIcEntries(accounts);
            PadArguments.Exact(tail, 2, "tail");
            return PadCall.RunAsync(() => ChooseCashIcAccount(accounts, tail), cancellationToken);
        }

        static byte[][] CashIcEntries(IList<string> accounts)
        {
            if (accounts == null) throw new ArgumentNullException("accounts");
            if (accounts.Count < 1 || accounts.Count > 10)
                throw new ArgumentException(
                    "1 to 10 accounts are offered, not " + accounts.Count, "accounts");
            var entries = new byte[10][];
            for (int i = 0; i < entries.Length; i++)
                entries[i] = PadArguments.Text(i < accounts.Count ? accounts[i] : "",
                    "accounts[" + i + "]");
            return entries;
        }

        // ---- E-money requests (no window) ----

        /// Terminal install; returns the 400-byte answer.
        public byte[] EbTermInstal(byte selector)
        {
            return Answer400("EbTermInstal",
                answer => OrvekaSignPad.EbTermInstal(Port, Speed, Selector(selector), answer));
        }

        public void ResEbTermInstal(string text)
        {
            byte[] bytes = PadArguments.Text(text, "text");
            PadCall.Run(this, "ResEbTermInstal",
                () => OrvekaSignPad.ResEbTermInstal(Port, Speed, bytes));
        }

        public byte[] EbIssuerInfoBody(byte selector)
        {
            return Answer400("EbIssuerInfoBody",
                answer => OrvekaSignPad.EbIssuerInfoBody(Port, Speed, Selector(selector), answer));
        }

        public void ResEbIssuerInfoBody(string text)
        {
            byte[] bytes = PadArguments.Text(text, "text");
            PadCall.Run(this, "ResEbIssuerInfoBody",
                () => OrvekaSignPad.ResEbIssuerInfoBody(Port, Speed, bytes));
        }

        /// `field`: the 2-byte area the request carries.
        public byte[] EbIssuerLimit(byte[] field)
        {
            byte[] area = Field2(field);
            return Answer400("EbIssuerLimit",
                answer => OrvekaSignPad.EbIssuerLimit(Port, Speed, area, answer));
        }

        public void ResEbIssuerLimit(string text)
        {
            byte[] bytes = PadArguments.Text(text, "text");
            PadCall.Run(this, "ResEbIssuerLimit",
                () => OrvekaSignPad.ResEbIssuerLimit(Port, Speed, bytes));
        }

        /// `field`: the 2-byte area the request carries.
        public byte[] EbIssuerCharg(byte[] field)
        {
            byte[] area = Field2(field);
            return Answer400("EbIssuerCharg",
                answer => OrvekaSignPad.EbIssuerCharg(Port, Speed, area, answer));
        }

        public void ResEbIssuerCharg(string text)
        {
            byte[] bytes = PadArguments.Text(text, "text");
            PadCall.Run(this, "ResEbIssuerCharg",
                () => OrvekaSignPad.ResEbIssuerCharg(Port, Speed, bytes));
        }

        /// `displayLine`: at most 16 bytes of code page 949.
        public void EbTransCan2(string text, string displayLine)
        {
            byte[] bytes = PadArguments.Text(text, "text");
            byte[] line = PadArguments.Text(displayLine, "displayLine", 16);
            PadCall.Run(this, "EbTransCan2",
                () => OrvekaSignPad.EbTransCan2(Port, Speed, bytes, line));
        }

        /// `type`: "00" or "01".
        public void ResEbTransCon(string type, string text)
        {
            if (type != "00" && type != "01")
                throw new ArgumentException("type is \"00\" or \"01\", not \"" + type + "\"",
                    "type");
            byte[] typeText = OrvekaSignPad.Text(type);
            byte[] bytes = PadArguments.Text(text, "text");
            PadCall.Run(this, "ResEbTransCon",
                () => OrvekaSignPad.ResEbTransCon(Port, Speed, typeText, bytes));
        }

        public EMoneyAnswer EbBeforeTransApp()
        {
            var type = new byte[OrvekaSignPad.EbTypeSize];
            var answer = new byte[OrvekaSignPad.EbAnswerSize];
            PadCall.Run(this, "EbBeforeTransApp",
                () => OrvekaSignPad.EbBeforeTransApp(Port, Speed, type, answer));
            return new EMoneyAnswer(type, answer);
        }

        // ---- E-money card transactions (window) ----

        /// Payment: field3, field20, field1, field10 and field14 of exactly 3, 20, 1, 10 and
        /// 14 bytes (sent as they are, a NUL included); `amount` 1 to 10 decimal digits.
        /// Returns the 345-byte answer.
        public byte[] EbTransApp(byte[] field3, byte[] field20, byte[] field1, string amount,
            byte[] field10, byte[] field14)
        {
            CheckPayment(field3, field20, field1, field10, field14);
            byte[] amountText = PadArguments.Digits(amount, "amount");
            var answer = new byte[OrvekaSignPad.EbTransAppAnswerSize];
            PadCall.Run(this, "EbTransApp", () => OrvekaSignPad.EbTransApp(Port, Speed, field3,
                field20, field1, amountText, field10, field14, answer));
            return answer;
        }

        public Task<byte[]> EbTransAppAsync(byte[] field3, byte[] field20, byte[] field1,
            string amount, byte[] field10, byte[] field14,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            CheckPayment(field3, field20, field1, field10, field14);
            PadArguments.Digits(amount, "amount");
            return PadCall.RunAsync(
                () => EbTransApp(field3, field20, field1, amount, field10, field14),
                cancellationToken);
        }

        static void CheckPayment(byte[] field3, byte[] field20, byte[] field1, byte[] field10,
            byte[] field14)
        {
            PadArguments.Exact(field3, OrvekaSignPad.EbField3Size, "field3");
            PadArguments.Exact(field20, OrvekaSignPad.EbField20Size, "field20");
            PadArguments.Exact(field1, OrvekaSignPad.EbField1Size, "field1");
            PadArguments.Exact(field10, OrvekaSignPad.EbField10Size, "field10");
            PadArguments.Exact(field14, OrvekaSignPad.EbField14Size, "field14");
        }

        /// Charge: field14, field10 and field1 of exactly 14, 10 and 1 bytes; `amount` 1 to 10
        /// decimal digits. Returns the 221-byte answer.
        public byte[] EbChargContact(byte[] field14, string amount, byte[] field10,
            byte[] field1)
        {
            CheckCharge(field14, field10, field1);
            byte[] amountText = PadArguments.Digits(amount, "amount");
            var answer = new byte[OrvekaSignPad.EbChargContactAnswerSize];
            PadCall.Run(this, "EbChargContact", () => OrvekaSignPad.EbChargContact(Port, Speed,
                field14, amountText, field10, field1, answer));
            return answer;
        }

        public Task<byte[]> EbChargContactAsync(byte[] field14, string amount, byte[] field10,
            byte[] field1, CancellationToken cancellationToken = default(CancellationToken))
        {
            CheckCharge(field14, field10, field1);
            PadArguments.Digits(amount, "amount");
            return PadCall.RunAsync(() => EbChargContact(field14, amount, field10, field1),
                cancellationToken);
        }

        static void CheckCharge(byte[] field14, byte[] field10, byte[] field1)
        {
            PadArguments.Exact(field14, OrvekaSignPad.EbField14Size, "field14");
            PadArguments.Exact(field10, OrvekaSignPad.EbField10Size, "field10");
            PadArguments.Exact(field1, OrvekaSignPad.EbField1Size, "field1");
        }

        /// Cancellation of a transaction; returns the 227-byte answer.
        public byte[] EbTransCan(string text, string amount)
        {
            byte[] bytes = PadArguments.Text(text, "text");
            byte[] amountText = PadArguments.Digits(amount, "amount");
            var answer = new byte[OrvekaSignPad.EbTransCanAnswerSize];
            PadCall.Run(this, "EbTransCan",
                () => OrvekaSignPad.EbTransCan(Port, Speed, bytes, amountText, answer));
            return answer;
        }

        public Task<byte[]> EbTransCanAsync(string text, string amount,
            CancellationToken cancellationToken = default(CancellationToken))
        {
            PadArguments.Text(text, "text");
            PadArguments.Digits(amount, "amount");
            return PadCall.RunAsync(() => EbTransCan(text, amount), cancellationToken);
        }

        /// Balance check; returns the 74-byte answer.
        public byte[] EbAmtBfCheck()
        {
            var answer = new byte[OrvekaSignPad.EbAmtBfCheckAnswerSize];
            PadCall.Run(this, "EbAmtBfCheck",
                () => OrvekaSignPad.EbAmtBfCheck(Port, Speed, answer));
            return answer;
        }

        public Task<byte[]> EbAmtBfCheckAsync(
            CancellationToken cancellationToken = default(CancellationToken))
        {
            return PadCall.RunAsync(EbAmtBfCheck, cancellationToken);
        }

        byte[] Answer400(string function, Func<byte[], int> call)
        {
            var answer = new byte[OrvekaSignPad.EbAnswerSize];
            PadCall.Run(this, function, () => call(answer));
            return answer;
        }

        static byte[] Selector(byte selector)
        {
            return new byte[] { selector, 0 };
        }

        static byte[] Field2(byte[] field)
        {
            var area = new byte[3];
            Array.Copy(PadArguments.Exact(field, 2, "field"), area, 2);
            return area;
        }
    }
}
