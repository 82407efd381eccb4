#pragma once

namespace orveka::calls {

// How an output of a call is shown.
// PadText: code page 949 from the pad, up to its first NUL: shown as UTF-8 (signpad's JSON: "text"
// and the raw "hex"; a bridge client: the text).
// Hex: binary data, in hexadecimal pairs.
// Masked: card or account data, a text: only its last four characters shown.
// Secret: a password or a number typed in, a text: nothing of it shown.
// SecretField: a fixed field of the pad's without terminator (the PIN field), read whole: nothing
// of it shown; revealed, its text and hex (a bridge client: hex, as a binary field).
// MaskedBytes: a binary answer that holds card data: only its length shown.
// The masked kinds are shown in full when revealed (signpad --show) and to a bridge client, never
// in a log.
enum class FieldKind { PadText, Hex, Masked, Secret, SecretField, MaskedBytes };

// Whether a kind is sent to a bridge client as hexadecimal pairs rather than text.
constexpr bool sentAsHex(FieldKind kind) {
  return kind == FieldKind::Hex || kind == FieldKind::MaskedBytes || kind == FieldKind::SecretField;
}

constexpr bool isMasked(FieldKind kind) {
  return kind == FieldKind::Masked || kind == FieldKind::Secret || kind == FieldKind::SecretField ||
         kind == FieldKind::MaskedBytes;
}

}  // namespace orveka::calls
