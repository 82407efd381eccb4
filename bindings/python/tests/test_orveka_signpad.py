"""orveka_signpad against the real library and the simulated pad."""
import io
import re
import threading
import time
from xml.etree import ElementTree

import pytest

import orveka_signpad as pad
from orveka_signpad import _calls

from conftest import HEADER, PORT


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
        "EbTransApp": lambda: pad.eb_trans_app(PORT, "a", "b", "c", "5000", "d", "e"),
        "EbChargContact": lambda: pad.eb_charg_contact(PORT, "a", "5000", "b", "c"),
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
