/*
 * Checks the built library against its public header: which functions it exports and under which
 * version node, how it names its version, and how its functions refuse a missing model, a null
 * pointer or a port that names no device. The header is scanned as text and the library read
 * through nm and objdump, so the lists compared come from the files themselves. The refusal tests
 * set up temporary settings with a pseudo-terminal in the pad's place, make the calls, then read
 * the pad's end to show that no byte arrived. The table of null pointers goes through dlopen; the
 * other tests call the functions directly.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "OrvekaSignPad.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace {

using orveka::test::PtyPair;
using orveka::test::storeTestSignKeys;
using orveka::test::TempSettings;

// Every "ORVEKA_CALL name(parameters)" the public header declares: name and parameter text. A
// plain scan: std::regex trips GCC 12's maybe-uninitialized warning in optimised sanitizer builds.
std::map<std::string, std::string> headerDeclarations() {
  // A header that cannot be opened leaves the text empty and the map with it; the fixed count in
  // the first export test then fails, where two empty lists could agree.
  std::ifstream in(ORVEKA_PUBLIC_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  // The cast matters where char is signed: isalnum is undefined for negative values other than
  // EOF, which a non-ASCII byte in the header would give.
  const auto isNameChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  const auto skipSpace = [&](std::size_t at) {
    while (at < header.size() && std::isspace(static_cast<unsigned char>(header[at])) != 0) ++at;
    return at;
  };
  std::map<std::string, std::string> declared;
  const std::string marker = "ORVEKA_CALL";
  // Each pass moves `at` past the marker before any `continue`, so the next find cannot return the
  // same place and the loop ends.
  for (std::size_t at = header.find(marker); at != std::string::npos;
       at = header.find(marker, at)) {
    at += marker.size();
    const std::size_t nameAt = skipSpace(at);
    if (nameAt == at) continue;  // part of a longer word
    std::size_t nameEnd = nameAt;
    while (nameEnd < header.size() && isNameChar(header[nameEnd])) ++nameEnd;
    const std::size_t open = skipSpace(nameEnd);
    // A marker followed by no name, or by a name without an opening bracket, as in a sentence that
    // mentions it, declares nothing and is passed over.
    if (nameEnd == nameAt || open >= header.size() || header[open] != '(') continue;
    // The text ends at the first closing bracket. For f(void (*cb)(int)) it is "void (*cb", cut
    // short but still holding the star that headerExportsTakingPointers looks for.
    const std::size_t close = header.find(')', open);
    if (close == std::string::npos) break;
    // Keyed by name, so a function declared twice, as in two preprocessor branches, counts once
    // and keeps the later parameters.
    declared[header.substr(nameAt, nameEnd - nameAt)] = header.substr(open + 1, close - open - 1);
    at = close;
  }
  return declared;
}

std::set<std::string> headerExports() {
  std::set<std::string> names;
  for (const auto& [name, parameters] : headerDeclarations()) names.insert(name);
  return names;
}

// The declared exports that take a pointer argument.
std::set<std::string> headerExportsTakingPointers() {
  std::set<std::string> names;
  for (const auto& [name, parameters] : headerDeclarations()) {
    // The star is sought in the raw text, so `const char* name` counts and `int port` does not; a
    // pointer hidden behind a typedef is not seen.
    if (parameters.find('*') != std::string::npos) names.insert(name);
  }
  return names;
}

// The library's defined dynamic symbols as nm shows them: "name@@VERSION" for a versioned one,
// the version node itself as an absolute symbol ("A").
std::set<std::string> libraryExports(char wantedType = 'T') {
  const std::string command = std::string("nm -D --defined-only ") + ORVEKA_SHARED_LIBRARY;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::set<std::string> names;
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400] = {};
    // The starred field skips the address and is not counted, so 2 means that type and name were
    // both read: "0000000000001a20 T sign_call@@ORVEKA_0.2" gives 'T' and "sign_call@@ORVEKA_0.2".
    // The space before %c skips the blank that would otherwise be taken as the type, and 399
    // leaves room for the terminator.
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && type == wantedType) {
      names.insert(name);
    }
  }
  if (pipe != nullptr) ::pclose(pipe);
  return names;
}

// Whole sets are compared, so a declared function that is not exported fails just as an exported
// one that is not declared. A program linked against the library records the version node of each
// function it uses, so moving a name to another node breaks programs already built.
TEST(Exports, LibraryExportsExactlyTheHeadersFunctionsEachUnderItsReleasesNode) {
  const std::set<std::string> declared = headerExports();
  // What 0.3 added; everything else came with 0.2.
  const std::set<std::string> added03 = {"orveka_set_event_handler", "orveka_set_wait_limit",
                                         "orveka_last_signature", "orveka_list_ports",
                                         "orveka_result_name"};
  const std::set<std::string> added04 = {"orveka_last_reason", "orveka_reason_name",
                                         "orveka_bind_document"};
  // 33 + 5 + 3 makes 41 declarations. The count is fixed by hand because a new function listed in
  // neither set would otherwise pass as a 0.2 one if it were exported there.
  EXPECT_EQ(declared.size(), 33u + added03.size() + added04.size());
  std::set<std::string> versioned;
  for (const std::string& name : declared) {
    // The newest set is asked first, and a name in neither falls to 0.2. "@@" marks the default
    // version, the one a new link picks: orveka_bind_document becomes
    // "orveka_bind_document@@ORVEKA_0.4".
    versioned.insert(name + (added04.contains(name)   ? "@@ORVEKA_0.4"
                             : added03.contains(name) ? "@@ORVEKA_0.3"
                                                      : "@@ORVEKA_0.2"));
  }
  EXPECT_EQ(libraryExports('T'), versioned);
  // The extra brackets around the set keep the preprocessor from splitting its commas into further
  // macro arguments.
  EXPECT_EQ(libraryExports('A'), (std::set<std::string>{"ORVEKA_0.2", "ORVEKA_0.3", "ORVEKA_0.4"}));
}

TEST(Exports, TheVersionIsTheHeadersAndTheFileNameSays) {
  EXPECT_STREQ(orveka_version(), ORVEKA_VERSION_STRING);
  // Built from the three numbers so that they cannot drift from the string macro: 1, 2 and 3 must
  // go with "1.2.3".
  const std::string expected = std::to_string(ORVEKA_VERSION_MAJOR) + "." +
                               std::to_string(ORVEKA_VERSION_MINOR) + "." +
                               std::to_string(ORVEKA_VERSION_PATCH);
  EXPECT_EQ(expected, ORVEKA_VERSION_STRING);
  const std::string library = ORVEKA_SHARED_LIBRARY;
  EXPECT_TRUE(library.ends_with(".so." + expected)) << library;
  // The SONAME carries the major version only.
  const std::string command = "objdump -p " + library;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string soname;
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    char name[400] = {};
    // The leading space in the format takes up any indentation, and a line without SONAME does not
    // match, so soname keeps what was found. It stays empty if objdump prints no such line, which
    // fails the check below.
    if (std::sscanf(line, " SONAME %399s", name) == 1) soname = name;
  }
  if (pipe != nullptr) ::pclose(pipe);
  EXPECT_EQ(soname, "libOrvekaSignPad.so." + std::to_string(ORVEKA_VERSION_MAJOR));
}

TEST(Exports, WithoutAModelEveryCallRefusesAndSendsNothing) {
  TempSettings settings;
  PtyPair pty;
  // The port is set, so a call that got past the model check could open it and be caught writing.
  settings.setPort(5, pty.devicePath());
  char out[2048] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[64] = {};
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"sign_call", [&] { return sign_call(5, 38400, "5000", out, data, trailer, "x.bmp"); }},
      {"sign_callA", [&] { return sign_callA(5, 38400, "5000", out, data, trailer, "x.bmp"); }},
      {"keypad_call", [&] { return keypad_call(5, 38400, out); }},
      {"keypad_callA", [&] { return keypad_callA(5, 38400, out); }},
      {"keypadpin_call", [&] { return keypadpin_call(5, 38400, out); }},
      {"keypadpin_callA", [&] { return keypadpin_callA(5, 38400, out); }},
      {"pin_call", [&] { return pin_call("PIN", 5, 38400, out); }},
      {"pin_callA", [&] { return pin_callA("PIN", 5, 38400, out); }},
      {"rf_call", [&] { return rf_call(5, 38400, "5000", out, out + 100); }},
      {"rf_callA", [&] { return rf_callA(5, 38400, "5000", out, out + 100); }},
      {"qrcode_call", [&] { return qrcode_call(5, 38400, "QR", "/nonexistent"); }},
      {"EbTermInstal", [&] { return EbTermInstal(5, 38400, "1", out); }},
      {"ResEbTermInstal", [&] { return ResEbTermInstal(5, 38400, "text"); }},
      {"EbIssuerInfoBody", [&] { return EbIssuerInfoBody(5, 38400, "1", out); }},
      {"ResEbIssuerInfoBody", [&] { return ResEbIssuerInfoBody(5, 38400, "text"); }},
      {"EbIssuerLimit", [&] { return EbIssuerLimit(5, 38400, "1", out); }},
      {"ResEbIssuerLimit", [&] { return ResEbIssuerLimit(5, 38400, "text"); }},
      {"EbIssuerCharg", [&] { return EbIssuerCharg(5, 38400, "1", out); }},
      {"ResEbIssuerCharg", [&] { return ResEbIssuerCharg(5, 38400, "text"); }},
      {"EbTransCan2", [&] { return EbTransCan2(5, 38400, "text", "line"); }},
      {"ResEbTransCon", [&] { return ResEbTransCon(5, 38400, "00", "text"); }},
      {"EbBeforeTransApp", [&] { return EbBeforeTransApp(5, 38400, out, out + 100); }},
      {"EbTransApp", [&] { return EbTransApp(5, 38400, "a", "b", "c", "5000", "d", "e", out); }},
      {"EbChargContact", [&] { return EbChargContact(5, 38400, "a", "5000", "b", "c", out); }},
      {"EbTransCan", [&] { return EbTransCan(5, 38400, "text", "5000", out); }},
      {"EbAmtBfCheck", [&] { return EbAmtBfCheck(5, 38400, out); }},
      {"CashIC",
       [&] {
         return CashIC(5, 38400, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "00", out);
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // The model is checked ahead of the picture file: qrcode_call gets a path that does not exist
    // and still has to answer ORVEKA_NOT_CONFIGURED.
    EXPECT_EQ(call(), ORVEKA_NOT_CONFIGURED);
  }
  EXPECT_TRUE(pty.readUntilQuiet(200).empty());
  // No call is in progress, so there is nothing to cancel and the answer is 0; a cancel that
  // reaches a waiting call answers 1.
  EXPECT_EQ(orveka_cancel(), 0);
}

TEST(Exports, SetSignpadNeedsNoPad) {
  TempSettings settings;
  EXPECT_EQ(set_signpad("PDX-IMG"), ORVEKA_OK);
  EXPECT_EQ(set_signpadA("PDX-5000"), ORVEKA_OK);
  std::string stored;
  ASSERT_TRUE(settings.get("Sign-Model", &stored));
  // The second call replaced the first. The record is ten bytes, the eight of the name and two
  // NULs, and the explicit length is needed because a string built from the literal alone would
  // stop at the first NUL.
  EXPECT_EQ(stored, std::string("PDX-5000\0\0", 10));
}

// The library as the POS program loads it: its own copy of the global object and settings.
class SharedLibrary {
 public:
  // RTLD_NOW resolves the library's functions here, so a missing one fails the load and not some
  // later call. RTLD_LOCAL keeps its names out of the global scope, apart from the same names the
  // test program uses itself.
  SharedLibrary() : handle_(::dlopen(ORVEKA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~SharedLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename Function>
  Function* get(const char* name) const {
    // Check loaded() first: on Linux a null handle equals RTLD_DEFAULT, and dlsym would then
    // search the program's global scope instead of this library. An unknown name gives null, which
    // must not be called.
    return reinterpret_cast<Function*>(::dlsym(handle_, name));
  }

 private:
  void* handle_;
};

// Argument `index` of a call: null when it is the one under test.
template <typename T>
T* given(int nullIndex, int index, T* pointer) {
  // given(2, 2, d) is null while given(2, 1, o) is o, so a run with n = 2 takes away the third
  // pointer alone.
  return nullIndex == index ? nullptr : pointer;
}

// Every export, each pointer it needs (a text or an area) left null in turn: -3 at once, before
// a port is opened or a setting written, and nothing reaches the pad. (A null amount is a refused
// amount, -4: the amount tests.)
TEST(Exports, ANullTextOrAreaIsRefusedBeforeAnythingIsOpenedOrSent) {
  TempSettings settings;
  settings.setModel("PDX-5000");
  PtyPair pty;
  settings.setPort(5, pty.devicePath());
  const SharedLibrary library;
  ASSERT_TRUE(library.loaded()) << ::dlerror();
  char o[2048] = {};
  unsigned char d[1536] = {};
  unsigned char t[64] = {};
  const char* s = "12";  // a text that serves every place
  struct Export {
    const char* name;
    // Must equal the number of given() calls in the entry: n runs from 0 to pointers - 1, so a
    // smaller value leaves a pointer untested and a larger one makes a call with nothing null.
    int pointers;
    std::function<int(const SharedLibrary&, int)> call;
  };
// decltype takes the function type from the header's declaration, so the compiler checks the
// arguments of a function that is found by name at run time. The macro expects the lambda's `lib`
// in scope.
#define ORVEKA_EXPORT(name) lib.get<decltype(name)>(#name)
  const Export exports[] = {
      {"sign_call", 5,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(sign_call)(5, 38400, given(n, 0, s), given(n, 1, o), given(n, 2, d),
                                         given(n, 3, t), given(n, 4, "x.bmp"));
       }},
      {"sign_callA", 5,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(sign_callA)(5, 38400, given(n, 0, s), given(n, 1, o), given(n, 2, d),
                                          given(n, 3, t), given(n, 4, "x.bmp"));
       }},
      {"SignTest", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(SignTest)(5, given(n, 0, "PDX-5000"));
       }},
      {"set_signpad", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(set_signpad)(given(n, 0, "PDX-5000"));
       }},
      {"set_signpadA", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(set_signpadA)(given(n, 0, "PDX-5000"));
       }},
      {"keypad_call", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(keypad_call)(5, 38400, given(n, 0, o));
       }},
      {"keypad_callA", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(keypad_callA)(5, 38400, given(n, 0, o));
       }},
      {"pin_call", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(pin_call)(given(n, 0, s), 5, 38400, given(n, 1, o));
       }},
      {"pin_callA", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(pin_callA)(given(n, 0, s), 5, 38400, given(n, 1, o));
       }},
      {"keypadpin_call", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(keypadpin_call)(5, 38400, given(n, 0, o));
       }},
      {"keypadpin_callA", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(keypadpin_callA)(5, 38400, given(n, 0, o));
       }},
      {"rf_call", 2,
       [&](const SharedLibrary& lib, int n) {
         // The amount is passed plainly and not counted, because a null amount has a result of its
         // own; hence 2 pointers out of 3.
         return ORVEKA_EXPORT(rf_call)(5, 38400, "5000", given(n, 0, o), given(n, 1, o + 8));
       }},
      {"rf_callA", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(rf_callA)(5, 38400, "5000", given(n, 0, o), given(n, 1, o + 8));
       }},
      {"qrcode_call", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(qrcode_call)(5, 38400, given<const void>(n, 0, s),
                                           given(n, 1, "/dev/null"));
       }},
      {"EbTermInstal", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbTermInstal)(5, 38400, given(n, 0, s), given(n, 1, o));
       }},
      {"ResEbTermInstal", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(ResEbTermInstal)(5, 38400, given(n, 0, s));
       }},
      {"EbIssuerInfoBody", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbIssuerInfoBody)(5, 38400, given(n, 0, s), given(n, 1, o));
       }},
      {"ResEbIssuerInfoBody", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(ResEbIssuerInfoBody)(5, 38400, given(n, 0, s));
       }},
      {"EbIssuerLimit", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbIssuerLimit)(5, 38400, given(n, 0, s), given(n, 1, o));
       }},
      {"ResEbIssuerLimit", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(ResEbIssuerLimit)(5, 38400, given(n, 0, s));
       }},
      {"EbIssuerCharg", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbIssuerCharg)(5, 38400, given(n, 0, s), given(n, 1, o));
       }},
      {"ResEbIssuerCharg", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(ResEbIssuerCharg)(5, 38400, given(n, 0, s));
       }},
      {"EbTransCan2", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbTransCan2)(5, 38400, given(n, 0, s), given(n, 1, s));
       }},
      {"ResEbTransCon", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(ResEbTransCon)(5, 38400, given(n, 0, "00"), given(n, 1, s));
       }},
      {"EbBeforeTransApp", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbBeforeTransApp)(5, 38400, given(n, 0, o), given(n, 1, o + 8));
       }},
      {"EbTransApp", 6,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbTransApp)(
             5, 38400, given(n, 0, "F3x"), given(n, 1, "0123456789ABCDEFGHIJ"), given(n, 2, "1"),
             "5000", given(n, 3, "TENBYTES10"), given(n, 4, "FOURTEENBYTES!"), given(n, 5, o));
       }},
      {"EbChargContact", 4,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbChargContact)(5, 38400, given(n, 0, "FOURTEENBYTES!"), "5000",
                                              given(n, 1, "TENBYTES10"), given(n, 2, "1"),
                                              given(n, 3, o));
       }},
      {"EbTransCan", 2,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbTransCan)(5, 38400, given(n, 0, s), "5000", given(n, 1, o));
       }},
      {"EbAmtBfCheck", 1,
       [&](const SharedLibrary& lib, int n) {
         return ORVEKA_EXPORT(EbAmtBfCheck)(5, 38400, given(n, 0, o));
       }},
      {"CashIC", 12,
       [&](const SharedLibrary& lib, int n) {
         // Eleven texts and one area make the 12 positions; `s` fills the first ten.
         return ORVEKA_EXPORT(CashIC)(5, 38400, given(n, 0, s), given(n, 1, s), given(n, 2, s),
                                      given(n, 3, s), given(n, 4, s), given(n, 5, s),
                                      given(n, 6, s), given(n, 7, s), given(n, 8, s),
                                      given(n, 9, s), given(n, 10, "00"), given(n, 11, o));
       }},
  };
#undef ORVEKA_EXPORT
  // Names with a table entry or a stated exception. A new export with a pointer parameter in the
  // header fails the comparison below until it is given one or the other.
  std::set<std::string> covered;
  for (const Export& entry : exports) {
    covered.insert(entry.name);
    // One pointer is null per run, so a check missing for one place is not hidden by another's:
    // sign_call runs five times, with n from 0 to 4.
    for (int n = 0; n < entry.pointers; ++n) {
      SCOPED_TRACE(std::string(entry.name) + ", pointer " + std::to_string(n));
      EXPECT_EQ(entry.call(library, n), ORVEKA_REQUEST_FAILED);
    }
  }
  // orveka_last_error and orveka_last_signature take NULL on purpose: they then give the length
  // only.
  covered.insert("orveka_last_error");
  covered.insert("orveka_last_signature");
  // orveka_list_ports takes NULL with size 0 for the length (its own test refuses the rest).
  covered.insert("orveka_list_ports");
  // orveka_set_event_handler takes NULL on purpose: it removes the handler.
  covered.insert("orveka_set_event_handler");
  // orveka_bind_document refuses either NULL with ORVEKA_REQUEST_FAILED and touches no port.
  const unsigned char digest[32] = {};
  // 32 is the length of a SHA-256 digest, so the null is the only thing wrong in either call.
  EXPECT_EQ(orveka_bind_document(nullptr, digest, 32), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(orveka_bind_document("sha256", nullptr, 32), ORVEKA_REQUEST_FAILED);
  covered.insert("orveka_bind_document");
  EXPECT_EQ(covered, headerExportsTakingPointers());
  EXPECT_TRUE(pty.readUntilQuiet(200).empty());
  // Nothing was written either: no mode stored, the model as it was.
  std::string model;
  EXPECT_FALSE(settings.get("New-Sign", &model));
  ASSERT_TRUE(settings.get("Sign-Model", &model));
  EXPECT_EQ(model, std::string("PDX-5000\0\0", 10));
}

// One model check for every export: a Sign-Model of 11 bytes does not fit the check's 10-byte
// record, so every export, the signature ones included, finds no model and sends nothing.
TEST(Exports, AModelRecordTooLongForTheCheckStopsEveryExport) {
  TempSettings settings;
  // Eight characters, two NULs and one more byte make 11. The explicit length keeps the bytes
  // after the first NUL.
  settings.set("Sign-Model", std::string("PDX-5000\0\0X", 11));
  // With the keys in place, the signature calls cannot be refused for lack of them.
  storeTestSignKeys(settings);
  PtyPair pty;
  settings.setPort(5, pty.devicePath());
  char out[2048] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[64] = {};
  const std::string bmp = settings.root() + "/x.bmp";
  EXPECT_EQ(sign_call(5, 38400, "5000", out, data, trailer, bmp.c_str()), ORVEKA_NOT_CONFIGURED);
  EXPECT_EQ(sign_callA(5, 38400, "5000", out, data, trailer, bmp.c_str()), ORVEKA_NOT_CONFIGURED);
  EXPECT_EQ(keypad_call(5, 38400, out), ORVEKA_NOT_CONFIGURED);
  EXPECT_EQ(EbAmtBfCheck(5, 38400, out), ORVEKA_NOT_CONFIGURED);
  EXPECT_TRUE(pty.readUntilQuiet(200).empty());
  EXPECT_FALSE(std::filesystem::exists(bmp));
}

// A port number is never cut to its low bits (262 is not COM6, 0 is not port 1), and a COM<n>
// that is there but unreadable does not fall back to /dev/ttyS<n-1>: -1, nothing sent anywhere.
TEST(Exports, APortThatNamesNoDeviceIsRefused) {
  TempSettings settings;
  settings.setModel("PDX-5000");
  PtyPair pty;
  // Both lead to the same pad. A port number cut to its low byte would find one of them: 262 is
  // 256 + 6 and 257 is 256 + 1.
  settings.setPort(6, pty.devicePath());
  settings.setPort(1, pty.devicePath());
  // A folder in the place of the setting's file: the name is there but cannot be read as one.
  std::filesystem::create_directories(settings.keyFolder() + "/COM7");
  char out[64] = {};
  for (const unsigned port : {262u, 256u + 1u, 0u, 0xFFFFFFFFu, 7u}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(keypad_call(port, 38400, out), ORVEKA_PORT_FAILED);
    // The cast turns 0xFFFFFFFF into -1, so this export has to refuse a negative number too.
    EXPECT_EQ(EbAmtBfCheck(static_cast<int>(port), 38400, out), ORVEKA_PORT_FAILED);
  }
  EXPECT_EQ(EbAmtBfCheck(-1, 38400, out), ORVEKA_PORT_FAILED);
  EXPECT_TRUE(pty.readUntilQuiet(200).empty());
}

}  // namespace
