#include "settings/settings_store.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "report/failure_note.h"
#include "settings/port_value.h"
#include "settings/setting_names.h"

namespace orveka {
namespace {

template <std::size_t N>
std::span<std::uint8_t> asBytes(std::array<char, N>& area) {
  return {reinterpret_cast<std::uint8_t*>(area.data()), N};
}

template <std::size_t N>
std::string_view boundedText(const std::array<char, N>& area) {
  return {area.data(), strnlen(area.data(), N)};
}

// Queries a value into `area`, as many bytes as the query returned; nothing on failure.
template <std::size_t N>
ValueRead queryInto(const SettingsBackend& backend, const char* name, std::array<char, N>& area) {
  std::array<char, N> got{};
  const ValueRead read = backend.read(name, asBytes(got));
  if (read.status == ValueStatus::Ok) std::memcpy(area.data(), got.data(), read.size);
  return read;
}

// Why the model reads as not configured.
void noteNoModel(const ValueRead& read, std::size_t room) {
  switch (read.status) {
    case ValueStatus::Missing:
      report::noteFailure("no pad model is configured: Sign-Model is not set");
      break;
    case ValueStatus::TooSmall:
      report::noteFailure("no pad model is configured: Sign-Model is " + std::to_string(read.size) +
                          " bytes long, at most " + std::to_string(room) + " fit");
      break;
    case ValueStatus::Failed:
      report::noteFailure("no pad model is configured: Sign-Model cannot be read");
      break;
    case ValueStatus::Ok:
      report::noteFailure("no pad model is configured: Sign-Model is empty");
      break;
  }
}

}  // namespace

void SettingsStore::readModel(std::array<char, kModelRecordSize>& out) const {
  out.fill('\0');
  const ValueRead read = queryInto(backend_, setting::kModel, out);
  if (out[0] == '\0') noteNoModel(read, out.size());
}

bool SettingsStore::checkModel() {
  readModel(checkedModel_);
  return checkedModel_[0] != '\0';
}

bool SettingsStore::readSignSettings() {
  signModel_.fill('\0');
  // The serial copy is cleared too: a removed or shorter value must not leave an earlier pad's
  // serial number (or its tail) to be returned as this one's.
  signSerial_.fill('\0');
  // And the mode: a removed New-Sign reads as no mode, not as the mode of an earlier call.
  signMode_.fill('\0');
  const ValueRead model = queryInto(backend_, setting::kModel, signModel_);
  queryInto(backend_, setting::kSerialNo, signSerial_);
  queryInto(backend_, setting::kSignMode, signMode_);
  if (signModel_[0] == '\0') noteNoModel(model, signModel_.size());
  return signModel_[0] != '\0';
}

bool SettingsStore::writeValue(const char* name, const void* bytes, std::size_t size) {
  return backend_.write(name, {static_cast<const std::uint8_t*>(bytes), size});
}

bool SettingsStore::writeModel(const char* record) {
  // The record is stored as its 10 bytes; the copy stops at the name's NUL so that a caller's
  // shorter string is never read past its end.
  std::array<char, kModelRecordSize> padded{};
  std::memcpy(padded.data(), record, strnlen(record, kModelRecordSize));
  return writeValue(setting::kModel, padded.data(), padded.size());
}

bool SettingsStore::writeSerialNo(const char* serial) {
  return writeValue(setting::kSerialNo, serial, kSerialSize);
}

bool SettingsStore::writeSignMode(const char* text) {
  return writeValue(setting::kSignMode, text, 1);
}

std::string_view SettingsStore::checkedModel() const {
  return boundedText(checkedModel_);
}

std::string_view SettingsStore::signModel() const {
  return boundedText(signModel_);
}

PortSetting SettingsStore::portSetting(unsigned port) const {
  char name[16];
  std::snprintf(name, sizeof name, "COM%u", port);
  std::array<std::uint8_t, kPortValueMax> value{};
  const ValueRead read = backend_.read(name, value);
  if (read.status == ValueStatus::Missing) return {PortSetting::Absent, {}};
  if (read.status != ValueStatus::Ok) return {PortSetting::Unusable, {}};
  auto path = portDevicePath({value.data(), read.size});
  if (!path) return {PortSetting::Unusable, {}};
  return {PortSetting::Device, std::move(*path)};
}

}  // namespace orveka
