"""orveka_signpad against the real library and the simulated pad."""
import base64
import hashlib
import io
import json
import re
import threading
import time
from xml.etree import ElementTree

import pytest

import orveka_signpad as pad
from orveka_signpad import _calls

from conftest import HEADER, PORT


# Arguments after the port, each fixed-size area at its size (field20: ten two-byte characters).
E_MONEY_PAYMENT = ("001", "가" * 10, "1", "5000", "0123456789", "20240101123000")
E_MONEY_CHARGE = ("20240101123000", "5000", "0123456789", "1")


def header_text():
    return HEADER.read_text(encoding="utf-8")


def test_every_export_of_the_header_has_its_function():
    declared = set(re.findall(r"ORVEKA_CALL\s+(\w+)\s*\(", header_text()))
    assert declared == set(pad.EXPORTS)
    assert all(callable(f) for f in pad.EXPORTS.values())


def test_the_package_the_header_and_the_library_say_one_version():
    header = re.search(r'#define ORVEKA_VERSION_STRING "([^"]+)"', header_text()).group(1)
    assert pad.version() == header == pad.__version__


def test_without_a_model_every_call_raises_not_configured(settings):
    calls = {
        "sign_call": lambda: pad.sign_call(PORT, "5000", "x.bmp"),
        "sign_callA": lambda: pad.sign_call_a(PORT, "5000", "x.bmp"),
        "keypad_call": lambda: pad.keypad_call(PORT),
        "keypad_callA": lambda: pad.keypad_call_a(PORT),
        "keypadpin_call": lambda: pad.keypadpin_call(PORT),
        "keypadpin_callA": lambda: pad.keypadpin_call_a(PORT),
        "pin_call": lambda: pad.pin_call("PIN", PORT),
        "pin_callA": lambda: pad.pin_call_a("PIN", PORT),
        "rf_call": lambda: pad.rf_call(PORT, "5000"),
        "rf_callA": lambda: pad.rf_call_a(PORT, "5000"),
        "qrcode_call": lambda: pad.qrcode_call(PORT, "QR", "/nonexistent"),
        "EbTermInstal": lambda: pad.eb_term_instal(PORT, "1"),
        "ResEbTermInstal": lambda: pad.res_eb_term_instal(PORT, "text"),
        "EbIssuerInfoBody": lambda: pad.eb_issuer_info_body(PORT, "1"),
        "ResEbIssuerInfoBody": lambda: pad.res_eb_issuer_info_body(PORT, "text"),
        "EbIssuerLimit": lambda: pad.eb_issuer_limit(PORT, "01"),
        "ResEbIssuerLimit": lambda: pad.res_eb_issuer_limit(PORT, "text"),
        "EbIssuerCharg": lambda: pad.eb_issuer_charg(PORT, "01"),
        "ResEbIssuerCharg": lambda: pad.res_eb_issuer_charg(PORT, "text"),
        "EbTransCan2": lambda: pad.eb_trans_can2(PORT, "text", "line"),
        "ResEbTransCon": lambda: pad.res_eb_trans_con(PORT, "00", "text"),
        "EbBeforeTransApp": lambda: pad.eb_before_trans_app(PORT),
        "EbTransApp": lambda: pad.eb_trans_app(PORT, *E_MONEY_PAYMENT),
        "EbChargContact": lambda: pad.eb_charg_contact(PORT, *E_MONEY_CHARGE),
        "EbTransCan": lambda: pad.eb_trans_can(PORT, "text", "5000"),
        "EbAmtBfCheck": lambda: pad.eb_amt_bf_check(PORT),
        "CashIC": lambda: pad.cash_ic(PORT, [str(n) for n in range(1, 11)], "00"),
    }
    for name, call in calls.items():
        with pytest.raises(pad.NotConfigured) as raised:
            call()
        assert (raised.value.function, raised.value.code) == (name, -6)
        assert isinstance(raised.value, pad.OrvekaError)
    assert pad.cancel() is False


@pytest.mark.parametrize("function, arguments, index", [
    pytest.param(function, arguments, index, id=f"{function.__name__}-{name}")
    for function, arguments, fields in (
        (pad.eb_trans_app, E_MONEY_PAYMENT, {0: "field3", 1: "field20", 2: "field1",
                                             4: "field10", 5: "field14"}),
        (pad.eb_charg_contact, E_MONEY_CHARGE, {0: "field14", 2: "field10", 3: "field1"}))
    for index, name in fields.items()])
def test_a_fixed_size_e_money_area_of_another_size_is_refused_before_the_call(
        settings, function, arguments, index):
    # Without a model the library would raise NotConfigured: ValueError shows nothing was called.
    size = len(arguments[index].encode("cp949"))
    for wrong in ("", arguments[index][:-1], arguments[index] + "0",
                  b"\0" * (size - 1), "가" * size):
        changed = list(arguments)
        changed[index] = wrong
        with pytest.raises(ValueError, match=f"{size} bytes"):
            function(PORT, *changed)
    with pytest.raises(pad.NotConfigured):
        function(PORT, *arguments)


def test_set_signpad_stores_a_ten_byte_record_and_refuses_a_longer_model(settings):
    pad.set_signpad("PDX-IMG")
    assert settings.get("Sign-Model") == b"PDX-IMG\0\0\0"
    pad.set_signpad_a(b"PDX-5000")
    assert settings.get("Sign-Model") == b"PDX-5000\0\0"
    with pytest.raises(ValueError):
        pad.set_signpad("PDX-5020-LONG")


def test_a_port_that_cannot_be_opened_raises_port_failed(configured, tmp_path):
    configured.set(f"COM{PORT}", str(tmp_path / "no-such-device").encode())
    with pytest.raises(pad.PortFailed) as raised:
        pad.keypad_call(PORT)
    assert raised.value.code == -1
    # The reason tells it from a busy library, which is -1 too.
    assert type(raised.value) is pad.PortNotFound and raised.value.reason == "PORT_NOT_FOUND"


def test_a_call_refused_because_another_runs_raises_busy(simulated_pad, tmp_path):
    simulated_pad()
    refused = []

    def from_the_handler(event):
        if event.kind == pad.EventKind.CALL_STARTED:
            try:
                pad.set_signpad("PDX-5000")
            except pad.OrvekaError as error:
                refused.append(error)

    pad.sign_call(PORT, "5000", str(tmp_path / "sign.bmp"), on_event=from_the_handler)
    assert len(refused) == 1
    assert type(refused[0]) is pad.Busy and refused[0].code == -1 and refused[0].reason == "BUSY"


def test_a_signature_from_the_simulated_pad(simulated_pad, tmp_path):
    simulated_pad()
    signature = pad.sign_call(PORT, "5000", str(tmp_path / "sign.bmp"))
    assert len(signature.sign_data) > 0
    assert len(signature.serial) == 16
    assert len(signature.trailer) == 32
    assert (tmp_path / "sign.bmp").stat().st_size == 1086


def test_the_signature_comes_as_bmp_png_svg_and_points(simulated_pad, tmp_path):
    simulated_pad()
    bmp_file = tmp_path / "sign.bmp"
    signature = pad.sign_call(PORT, "5000", str(bmp_file))
    assert signature.bmp == bmp_file.read_bytes()
    # The PNG shows the BMP's picture, pixel for pixel.
    Image = pytest.importorskip("PIL.Image")
    png = Image.open(io.BytesIO(signature.png))
    bmp = Image.open(io.BytesIO(signature.bmp))
    assert png.format == "PNG" and png.size == bmp.size == (128, 64)
    assert list(png.convert("1").getdata()) == list(bmp.convert("1").getdata())
    svg = ElementTree.fromstring(signature.svg)
    assert svg.get("viewBox") == "0 0 128 64"
    paths = svg.findall(".//{http://www.w3.org/2000/svg}path")
    assert len(paths) == len(signature.points) > 0
    points = [p for stroke in signature.points for p in stroke]
    assert all(0 <= p.x < 128 and 0 <= p.y < 64 for p in points)
    assert [p.time for p in points] == sorted(p.time for p in points)
    assert pad.last_signature("svg") == signature.svg
    # The thread's next call clears it.
    pad.set_signpad("PDX-5020")
    assert pad.last_signature("png") is None and pad.last_signature("points") is None


def test_a_bound_document_is_in_the_next_signatures_evidence_only(simulated_pad, tmp_path):
    simulated_pad()
    digest = hashlib.sha256(b"the contract as the customer saw it").digest()
    for algorithm, wrong in (("sha256", digest[:31]), ("sha512", digest), ("md5", digest[:16])):
        with pytest.raises(ValueError):
            pad.bind_document(algorithm, wrong)
    pad.bind_document("sha256", digest)
    signature = pad.sign_call(PORT, "5000", str(tmp_path / "sign.bmp"))
    record = json.loads(signature.evidence)
    assert record["document"] == {"algorithm": "sha256", "digest": digest.hex()}
    assert record["png"] == base64.b64encode(signature.png).decode("ascii")
    assert [[(p["x"], p["y"], p["time"]) for p in s["points"]] for s in record["strokes"]] == \
        [[tuple(p) for p in stroke] for stroke in signature.points]
    assert pad.last_signature("evidence") == signature.evidence
    # That call ended the binding.
    again = pad.sign_call(PORT, "5000", str(tmp_path / "sign.bmp"))
    assert json.loads(again.evidence)["document"] is None


def test_keypad_entries_come_back_as_text(simulated_pad):
    simulated_pad("--entry", "4321")
    assert pad.keypad_call(PORT) == "4321"
    assert pad.keypadpin_call_a(PORT) == "4321"
    field = pad.pin_call("비밀번호를 누르세요", PORT)  # a Korean request text, sent as cp949
    assert isinstance(field, bytes) and len(field) == 16


def test_cancel_from_another_thread_ends_a_waiting_call(simulated_pad):
    simulated_pad("--idle-customer")
    cancelled = []

    def operator():
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if pad.cancel():
                cancelled.append(True)
                return
            time.sleep(0.05)

    thread = threading.Thread(target=operator)
    thread.start()
    with pytest.raises(pad.Cancelled) as raised:
        pad.keypad_call(PORT)
    thread.join()
    assert cancelled == [True]
    assert raised.value.code == -5


def test_texts_go_to_the_library_in_code_page_949_and_come_back_as_str():
    buffer = _calls._text_in("서명해주세요", 16)
    assert buffer.raw == "서명해주세요".encode("cp949") + b"\0" * 4
    assert _calls._text_in(b"\xbc\xad", 1).raw == b"\xbc\xad\0"
    out = _calls._out(40)
    out.raw = "고객번호".encode("cp949") + b"\0" * 32
    assert _calls._text_out(out) == "고객번호"


def test_the_exception_for_each_result_code():
    expected = {-1: pad.PortFailed, -2: pad.DeviceCheckFailed, -3: pad.RequestFailed,
                -4: pad.NoAnswer, -5: pad.Cancelled, -6: pad.NotConfigured}
    for code, cls in expected.items():
        error = pad.errors.error_for("keypad_call", code)
        assert type(error) is cls and error.code == code
    assert type(pad.errors.error_for("keypad_call", -99)) is pad.OrvekaError
    # A reason picks its class only with the code it refines.
    assert type(pad.errors.error_for("sign_call", -5, None, "CUSTOMER_ABSENT")) is pad.CustomerAbsent
    assert type(pad.errors.error_for("sign_call", -3, None, "BUSY")) is pad.RequestFailed


# ---- Events and the wait limit (library 0.3) ---------------------------------------------------

def test_a_signature_call_sends_its_events_to_on_event(simulated_pad, tmp_path):
    simulated_pad()
    events = []
    signature = pad.sign_call(PORT, "5000", str(tmp_path / "sign.bmp"), on_event=events.append)
    kinds = [e.kind for e in events]
    assert kinds[:4] == [pad.EventKind.CALL_STARTED, pad.EventKind.PAD_READY,
                         pad.EventKind.REQUEST_TAKEN, pad.EventKind.WINDOW_OPENED]
    assert kinds[-2:] == [pad.EventKind.WINDOW_CLOSED, pad.EventKind.CALL_ENDED]
    pens = [e for e in events if e.kind == pad.EventKind.PEN]
    assert pens and all(0 <= e.x < 128 and 0 <= e.y < 64 for e in pens)
    assert pad.EventKind.PEN_UP in kinds
    assert events[-1].result == len(signature.sign_data)
    assert {e.function for e in events} == {"sign_call"}
    # The per-call handler is gone after the call.
    events.clear()
    pad.set_signpad("PDX-5020")
    assert events == []


def test_a_program_handler_that_raises_never_reaches_the_library(simulated_pad, capfd):
    simulated_pad("--entry", "77")
    seen = []

    def handler(event):
        seen.append(event.kind)
        raise ValueError("a fault in the POS program's handler")

    pad.set_event_handler(handler)
    try:
        assert pad.keypad_call(PORT) == "77"
    finally:
        pad.set_event_handler(None)
    assert seen[0] == pad.EventKind.CALL_STARTED and seen[-1] == pad.EventKind.CALL_ENDED
    assert "a fault in the POS program's handler" in capfd.readouterr().err


def test_a_wait_limit_ends_a_call_nobody_answers(simulated_pad):
    simulated_pad("--idle-customer")
    started = time.monotonic()
    with pytest.raises(pad.Cancelled) as raised:
        pad.keypad_call(PORT, wait_limit=0.5)
    assert time.monotonic() - started < 10
    assert raised.value.code == -5
    assert "did not act within 0.5 s" in pad.last_error()
    # Only for that call: the program's bound is back to none.
    assert pad.set_wait_limit(0) == 0
    assert pad.set_wait_limit(2) == 0
    assert pad.set_wait_limit(0) == 2


def test_list_ports_names_the_simulated_pads_port(simulated_pad):
    simulated_pad()
    ports = pad.list_ports()
    ours = [p for p in ports if p["com"] == PORT]
    assert len(ours) == 1, ports
    assert ours[0]["kind"] == "pseudo-terminal" and ours[0]["settings"] == ["COM%d" % PORT]
    assert isinstance(ours[0]["inUse"], bool) and ours[0]["usb"] is None


def test_result_name_spells_the_headers_names():
    for name, code in re.findall(r"(ORVEKA_[A-Z_]+) = (-?\d+)", header_text()):
        if name in ("ORVEKA_OK", "ORVEKA_PORT_FAILED", "ORVEKA_DEVICE_CHECK_FAILED",
                    "ORVEKA_REQUEST_FAILED", "ORVEKA_NO_ANSWER", "ORVEKA_CANCELLED",
                    "ORVEKA_NOT_CONFIGURED"):
            assert pad.result_name(int(code)) == name
    assert pad.result_name(-7) == "unknown result"
