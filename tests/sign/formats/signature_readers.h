#pragma once

// Independent readers of the signature formats for the tests: zlib inflates and checks the PNG,
// expat parses the SVG, nlohmann-json the points.
#include <expat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sign/codec/sign_images.h"

namespace orveka::test {

struct ReadPoint {
  int x;
  int y;
  long long time;  // -1 where the format has none
  bool operator==(const ReadPoint&) const = default;
};
using ReadStrokes = std::vector<std::vector<ReadPoint>>;

inline std::uint32_t bigEndian(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// The PNG's pixels as a BMP pixel block (row layout), or nullopt with `why` set when it is not
// a well-formed 128x64 one-bit greyscale PNG (chunk CRCs, IHDR, zlib stream and its Adler-32).
inline std::optional<SignRowImage> pngPixels(const std::vector<std::uint8_t>& png,
                                             std::string* why) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    *why = "no PNG signature";
    return std::nullopt;
  }
  std::vector<std::uint8_t> idat;
  bool header = false;
  bool end = false;
  std::size_t at = 8;
  while (at + 12 <= png.size() && !end) {
    const std::uint32_t length = bigEndian(&png[at]);
    if (at + 12 + length > png.size()) break;
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    const std::uint8_t* data = &png[at + 8];
    const uLong crc = ::crc32(0L, &png[at + 4], static_cast<uInt>(4 + length));
    if (crc != bigEndian(data + length)) {
      *why = "bad CRC on " + type;
      return std::nullopt;
    }
    if (type == "IHDR") {
      header = length == 13 && bigEndian(data) == 128 && bigEndian(data + 4) == 64 &&
               data[8] == 1 && data[9] == 0 && data[10] == 0 && data[11] == 0 && data[12] == 0;
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    } else if (type == "IEND") {
      end = true;
    }
    at += 12 + length;
  }
  if (!header || !end || at != png.size()) {
    *why = "IHDR, IEND or the chunk layout is wrong";
    return std::nullopt;
  }
  std::vector<std::uint8_t> raw(64 * 17 + 1);
  uLongf rawLength = raw.size();
  if (::uncompress(raw.data(), &rawLength, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
      rawLength != 64 * 17) {
    *why = "the image data does not inflate to 64 rows of 17 bytes";
    return std::nullopt;
  }
  SignRowImage pixels{};
  for (int y = 0; y < 64; ++y) {
    const std::uint8_t* line = &raw[static_cast<std::size_t>(y) * 17];
    if (line[0] != 0) {
      *why = "a filter other than none";
      return std::nullopt;
    }
    std::copy(line + 1, line + 17, pixels.begin() + (63 - y) * 16);
  }
  return pixels;
}

// The SVG's paths as strokes (their M and L points, less the half-pixel offset), or nullopt
// with `why` set when it is not well-formed XML with an svg root of viewBox "0 0 128 64" whose
// paths have round caps.
inline std::optional<ReadStrokes> svgStrokes(const std::string& svg, std::string* why) {
  struct Parse {
    ReadStrokes strokes;
    std::string root;
    std::string viewBox;
    std::string capOfGroup;
    std::string problem;
    int depth = 0;
  } parse;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &parse);
  XML_SetElementHandler(
      parser,
      [](void* user, const XML_Char* name, const XML_Char** attributes) {
        auto& p = *static_cast<Parse*>(user);
        const std::string element = name;
        std::string d;
        std::string cap;
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          const std::string key = attributes[i];
          if (key == "viewBox") p.viewBox = attributes[i + 1];
          if (key == "d") d = attributes[i + 1];
          if (key == "stroke-linecap") cap = attributes[i + 1];
        }
        if (p.depth++ == 0) p.root = element;
        if (element == "g") p.capOfGroup = cap;
        if (element != "path") return;
        if (cap.empty()) cap = p.capOfGroup;
        if (cap != "round") p.problem = "a path without round caps";
        std::vector<ReadPoint> stroke;
        char command = 0;
        double x = 0;
        double y = 0;
        int used = 0;
        const char* at = d.c_str();
        while (std::sscanf(at, " %c%lf %lf%n", &command, &x, &y, &used) == 3) {
          if ((command == 'M') != stroke.empty() || (command != 'M' && command != 'L')) {
            p.problem = "a path that is not M then L";
          }
          stroke.push_back({static_cast<int>(x - 0.5), static_cast<int>(y - 0.5), -1});
          at += used;
        }
        if (*at != '\0') p.problem = "path data left over: " + std::string(at);
        p.strokes.push_back(stroke);
      },
      [](void* user, const XML_Char*) { --static_cast<Parse*>(user)->depth; });
  const bool parsed =
      XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  if (!parsed) *why = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (!parsed) return std::nullopt;
  if (parse.root != "svg" || parse.viewBox != "0 0 128 64") {
    *why = "root " + parse.root + ", viewBox " + parse.viewBox;
    return std::nullopt;
  }
  if (!parse.problem.empty()) {
    *why = parse.problem;
    return std::nullopt;
  }
  return parse.strokes;
}

// The points JSON as strokes, or nullopt with `why` set when it does not parse or has another
// shape.
inline std::optional<ReadStrokes> jsonStrokes(const std::string& text, std::string* why) {
  try {
    const nlohmann::json json = nlohmann::json::parse(text);
    if (json.at("width") != 128 || json.at("height") != 64 || json.size() != 3) {
      *why = "width, height or the keys are wrong";
      return std::nullopt;
    }
    ReadStrokes strokes;
    for (const auto& stroke : json.at("strokes")) {
      strokes.emplace_back();
      for (const auto& point : stroke.at("points")) {
        strokes.back().push_back({point.at("x").get<int>(), point.at("y").get<int>(),
                                  point.at("time").get<long long>()});
      }
    }
    return strokes;
  } catch (const nlohmann::json::exception& error) {
    *why = error.what();
    return std::nullopt;
  }
}

}  // namespace orveka::test
