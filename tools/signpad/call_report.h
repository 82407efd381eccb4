#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "field_kind.h"

namespace orveka::signpad {

// Named values a command prints, each as a person reads it and as JSON.
class FieldList {
 public:
  // The kinds of the table of calls (field_kind.h); masked kinds are shown in full when
  // revealed (--show).
  using Kind = calls::FieldKind;

  void reveal(bool on) { reveal_ = on; }
  // `bytes` up to its first NUL (text kinds), or every byte (Hex, SecretField, MaskedBytes).
  void add(const std::string& name, const std::uint8_t* bytes, std::size_t size, Kind kind);
  void addText(const std::string& name, const char* text, std::size_t size,
               Kind kind = Kind::PadText);
  // The tool's own text: a path, a state, a number.
  void addNote(const std::string& name, const std::string& value);

  struct Field {
    std::string name;
    std::string shown;  // the text form
    std::optional<std::string> text;
    std::optional<std::string> hex;
    bool masked = false;
    std::optional<std::size_t> byteCount;  // of masked bytes
  };
  const std::vector<Field>& fields() const { return fields_; }

 private:
  bool reveal_ = false;
  std::vector<Field> fields_;
};

// What one command did: for a call, the export, its result and its outputs; for the others, a
// summary line, outputs and a list of items (ports, settings). Printed for a person or, with
// --json, as one JSON object of the same shape for every command.
class CallReport {
 public:
  // A call of `function` by the command `command` that returned `result`.
  CallReport(std::string command, std::string function, int result);
  // A command that calls no export; `summary` is the first line of its text form.
  static CallReport ofCommand(std::string command, std::string summary);

  FieldList& outputs() { return outputs_; }
  FieldList& addItem();
  // Printed after the fields in the text form (a picture); left out of the JSON.
  void setPreview(std::string preview) { preview_ = std::move(preview); }
  // The exit status of a command that calls no export (a call's comes from its result, or from
  // partFailed).
  // A call that returned success but where a part of it failed (the library's error line says
  // which): a warning now, its own status, and the JSON's error.
  void partFailed(int status, const std::string& warning);
  // A command that calls no export and could not do its work: the status and why.
  void fail(int status, std::string error) {
    exitStatus_ = status;
    error_ = std::move(error);
  }

  bool isCall() const { return result_.has_value(); }
  int exitStatus() const;
  std::string summary() const;
  std::string text() const;
  std::string json(const std::optional<std::string>& error) const;
  const std::string& function() const { return function_; }
  int result() const { return result_.value_or(0); }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::string>& partFailure() const { return partFailure_; }

 private:
  CallReport() = default;
  std::string command_;
  std::string function_;
  std::optional<int> result_;
  std::string summary_;
  int exitStatus_ = 0;
  std::optional<std::string> error_;
  std::optional<std::string> partFailure_;
  FieldList outputs_;
  std::deque<FieldList> items_;
  std::string preview_;
};

// The meaning of a result code as the library documents it.
const char* resultMeaning(int result, bool signature);

// A warning on stderr now, and in the JSON of the report printed later.
void warn(const std::string& text);

// Prints the report (text or JSON) on stdout and, for a failed call, the one error line on
// stderr; gives the command's exit status.
int finish(const CallReport& report, bool json);

}  // namespace orveka::signpad
