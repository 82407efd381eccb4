// The texts the port listing reads from outside: /proc/locks, sysfs attributes, SERIALCOMM's
// port names and Windows' device instance ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/device_id_text.h"
#include "link/proc_locks.h"

namespace orveka {
namespace {

// The tests feed literal texts to the parsers behind the port listing and compare the values they
// return, so no device or system file is needed. Malformed input is expected to give an empty set,
// an empty string or 0 rather than an error. Here the lock lines mix blanks and tabs, and the
// waiter's arrow moves its later columns one place to the right. The last inode is the largest
// 64-bit value, and the final line has to count without a newline.
TEST(ProcLocks, TakesTheFileOfEachLockAndOfEachWaiter) {
  const std::string text =
      "1: POSIX  ADVISORY  WRITE 812 00:1a:1307 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 4711 00:05:4\t0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 4712 fd:01:918273 0 EOF\n"
      "3: OFDLCK ADVISORY  READ  -1 103:02:18446744073709551615 0 EOF";  // no newline at the end
  const std::set<LockedFile> expected = {
      {"00:1a", 1307}, {"00:05", 4}, {"fd:01", 918273}, {"103:02", 18446744073709551615ULL}};
  EXPECT_EQ(lockedFilesOf(text), expected);
}

TEST(ProcLocks, PassesOverLinesOfAnotherShape) {
  // The inode must be plain digits to its end: a sign or a trailing letter drops the line, and
  // 18446744073709551616 must not wrap round to 0. A device part that is empty or not hexadecimal
  // drops it too.
  const std::vector<std::string> lines = {
      "",
      "\n\n",
      "1: FLOCK ADVISORY WRITE 4711",               // cut short
      "1: FLOCK ADVISORY WRITE 4711 00:05 0 EOF",   // no inode
      "1: FLOCK ADVISORY WRITE 4711 1234 0 EOF",    // no device
      "1: FLOCK ADVISORY WRITE 4711 00:05: 0 EOF",  // an empty inode
      "1: FLOCK ADVISORY WRITE 4711 00:05:12x 0 EOF",
      "1: FLOCK ADVISORY WRITE 4711 00:05:-1 0 EOF",
      "1: FLOCK ADVISORY WRITE 4711 00:05:+1 0 EOF",
      "1: FLOCK ADVISORY WRITE 4711 00:05:18446744073709551616 0 EOF",  // beyond 64 bits
      "1: FLOCK ADVISORY WRITE 4711 0g:05:12 0 EOF",
      "1: FLOCK ADVISORY WRITE 4711 :05:12 0 EOF",
      "1: -> FLOCK ADVISORY WRITE 4711",
  };
  // Each line is parsed alone, so a failure names the line that was wrongly taken.
  for (const std::string& line : lines) EXPECT_TRUE(lockedFilesOf(line).empty()) << line;
}

TEST(SysfsAttribute, IsTheFirstLineWithoutTrailingBlanks) {
  // Only blanks at the end of the line go; those inside "FT232R USB UART" stay. The lengths 4 and
  // 3 are given because a string built from the bare literal would stop at the zero byte, which
  // the value has to keep.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FTDI\n", "FTDI"},
      {"FT232R USB UART \r\n", "FT232R USB UART"},
      {"0403", "0403"},
      {"first\nsecond\n", "first"},
      {"", ""},
      {"\n", ""},
      {std::string("a\0b\n", 4), std::string("a\0b", 3)},
  };
  for (const auto& [file, value] : cases) EXPECT_EQ(sysfsAttributeValue(file), value) << file;
}

TEST(ComPortNumber, ReadsOnlyThePortsTheLibraryOpens) {
  // 0 means no usable port. Numbers run from 1 to 255, and a leading zero, lower case or a
  // trailing blank is refused, so COM05 is not taken as another name for COM5.
  const std::vector<std::pair<std::string, unsigned>> cases = {
      {"COM1", 1},  {"COM5", 5},  {"COM255", 255}, {"COM256", 0},  {"COM0", 0},
      {"COM05", 0}, {"COM", 0},   {"com5", 0},     {"COM5 ", 0},   {"COM1000", 0},
      {"LPT1", 0},  {"COM-1", 0}, {"", 0},         {"COM\xff", 0}, {"COM99999", 0},
  };
  for (const auto& [name, n] : cases) EXPECT_EQ(comPortNumber(name), n) << name;
}

TEST(UsbInstanceId, GivesVendorProductAndSerialNumber) {
  struct Case {
    std::string id;
    std::string vendor;
    std::string product;
    std::string serial;
  };
  // The prefix is found in either case and the digits come back in lower case, 067B as 067b. Each
  // field stands alone: the broken vendor in VID_04G3 leaves product and serial readable. A last
  // part containing an ampersand gives no serial, nor does one under FTDIBUS, though vendor and
  // product are still read there.
  const std::vector<Case> cases = {
      {"USB\\VID_0403&PID_6001\\A10K5ZQ1", "0403", "6001", "A10K5ZQ1"},
      {"usb\\vid_067B&pid_2303\\5&1A2B3C&0&2", "067b", "2303", ""},         // a made-up last part
      {"USB\\VID_2341&PID_0043&MI_00\\6&2D3F&0&0000", "2341", "0043", ""},  // an interface
      {"FTDIBUS\\VID_0403+PID_6001+A10K5ZQ1A\\0000", "0403", "6001", ""},   // not the USB device
      {"ACPI\\PNP0501\\1", "", "", ""},
      {"USB\\VID_04&PID_60", "", "", ""},  // cut short
      {"USB\\VID_04G3&PID_6001\\X", "", "6001", "X"},
      {"USB\\VID_0403&PID_6001\\", "0403", "6001", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usbIdField(c.id, "VID_"), c.vendor) << c.id;
    EXPECT_EQ(usbIdField(c.id, "PID_"), c.product) << c.id;
    EXPECT_EQ(usbSerialNumberOf(c.id), c.serial) << c.id;
  }
}

}  // namespace
}  // namespace orveka
