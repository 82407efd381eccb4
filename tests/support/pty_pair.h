#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orveka::test {

// A pseudo-terminal pair: the library opens the device path (the slave side) as it would a
// serial port; the test plays the pad on the master side.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& devicePath() const { return path_; }
  int masterFd() const { return master_; }

  void write(const std::vector<std::uint8_t>& bytes) const;
  // Reads what arrives until `quietMs` pass without a byte (or `maxMs` in all).
  std::vector<std::uint8_t> readUntilQuiet(int quietMs, int maxMs = 5000) const;
  // Reads exactly `count` bytes, waiting at most `maxMs`; fewer when time runs out.
  std::vector<std::uint8_t> readExactly(std::size_t count, int maxMs = 5000) const;
  // Closes the pad's side: the line hangs up under the library, and its path names no device
  // (nor another pseudo-terminal) until the pair is destroyed.
  void hangUp();

 private:
  int master_ = -1;
  // Keeps the line configured while the library has it closed, and its number taken once it
  // hangs up.
  int slaveHold_ = -1;
  std::string path_;
};

// A settings folder of its own for one test: $ORVEKA_CONFIG_DIR points at a fresh temporary
// folder, removed afterwards.
class TempSettings {
 public:
  TempSettings();
  ~TempSettings();
  TempSettings(const TempSettings&) = delete;
  TempSettings& operator=(const TempSettings&) = delete;

  const std::string& root() const { return root_; }
  std::string keyFolder() const { return root_ + "/Software/ORVEKA"; }
  void set(const std::string& name, const std::string& bytes) const;
  // The raw bytes of a value; nullopt-like empty + false when missing.
  bool get(const std::string& name, std::string* bytes) const;
  void setModel(const std::string& model) const;  // the 10-byte NUL-padded record
  void setPort(unsigned port, const std::string& device) const;

 private:
  std::string root_;
};

}  // namespace orveka::test
