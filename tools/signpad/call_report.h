#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orveka::signpad {

// What an export returned and wrote, printed for a person or (--json) for a script.
class CallReport {
 public:
  // Masked shows only a card's last four characters; Secret shows nothing but the length.
  enum class Kind { Text, Hex, Masked, Secret };

  // Made on the thread that called the export, right after it: the library's error line for
  // that call (orveka_last_error) is taken with the result.
  CallReport(std::string function, int result);

  // `bytes` up to its first NUL as text, or every byte as hex. Masked and secret fields are
  // starred unless `reveal` (the --show option) is on.
  void add(const std::string& name, const std::uint8_t* bytes, std::size_t size, Kind kind);
  void addText(const std::string& name, const char* text, std::size_t size, Kind kind = Kind::Text);
  void addNote(const std::string& name, const std::string& value);
  void reveal(bool on) { reveal_ = on; }
  // Printed after the fields in the text form (a picture); left out of the JSON.
  void setPreview(std::string preview) { preview_ = std::move(preview); }

  std::string text() const;
  std::string json() const;

 private:
  struct Field {
    std::string name;
    std::string value;
    bool quoted;
  };
  std::string function_;
  int result_;
  std::string error_;  // why the call failed; empty after a success
  bool reveal_ = false;
  std::vector<Field> fields_;
  std::string preview_;
};

// The meaning of a result code as the library documents it.
const char* resultMeaning(int result, bool signature);

}  // namespace orveka::signpad
