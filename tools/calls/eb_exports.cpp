#include "eb_exports.h"

#include "OrvekaSignPad.h"

namespace orveka::calls {

using Args = std::vector<std::string>;

const std::vector<EbExport>& ebExports() {
  static const std::vector<EbExport> list = {
      {"EbTermInstal",
       "terminal installation data from the pad",
       {"SELECTOR"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbTermInstal(p, s, a[0].c_str(), out);
       }},
      {"ResEbTermInstal",
       "the installation reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbTermInstal(p, s, a[0].c_str());
       }},
      {"EbIssuerInfoBody",
       "issuer information from the pad",
       {"SELECTOR"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbIssuerInfoBody(p, s, a[0].c_str(), out);
       }},
      {"ResEbIssuerInfoBody",
       "the issuer information reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbIssuerInfoBody(p, s, a[0].c_str());
       }},
      {"EbIssuerLimit",
       "issuer limit data from the pad",
       {"FIELD"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbIssuerLimit(p, s, a[0].c_str(), out);
       }},
      {"ResEbIssuerLimit",
       "the issuer limit reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbIssuerLimit(p, s, a[0].c_str());
       }},
      {"EbIssuerCharg",
       "issuer charge data from the pad",
       {"FIELD"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbIssuerCharg(p, s, a[0].c_str(), out);
       }},
      {"ResEbIssuerCharg",
       "the issuer charge reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbIssuerCharg(p, s, a[0].c_str());
       }},
      {"EbTransCan2",
       "a cancellation request with a display line",
       {"TEXT", "LINE"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return EbTransCan2(p, s, a[0].c_str(), a[1].c_str());
       }},
      {"ResEbTransCon",
       "the transaction reply to the pad",
       {"TYPE", "TEXT"},
       nullptr,
       false,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbTransCon(p, s, a[0].c_str(), a[1].c_str());
       }},
      {"EbBeforeTransApp",
       "the step before a payment: its type and data",
       {},
       nullptr,
       false,
       true,
       true,
       [](int p, int s, const Args&, char* out, char* type) {
         return EbBeforeTransApp(p, s, type, out);
       }},
      {"EbTransApp",
       "a payment with the card",
       {"F3", "F20", "F1", "AMOUNT", "F10", "F14"},
       "AMOUNT",
       true,
       true,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbTransApp(p, s, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(),
                           a[4].c_str(), a[5].c_str(), out);
       }},
      {"EbChargContact",
       "a charge onto the card",
       {"F14", "AMOUNT", "F10", "F1"},
       "AMOUNT",
       true,
       true,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbChargContact(p, s, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), out);
       }},
      {"EbTransCan",
       "a cancellation with the card",
       {"TEXT", "AMOUNT"},
       "AMOUNT",
       true,
       true,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbTransCan(p, s, a[0].c_str(), a[1].c_str(), out);
       }},
      {"EbAmtBfCheck",
       "the card's balance",
       {},
       nullptr,
       true,
       true,
       false,
       [](int p, int s, const Args&, char* out, char*) { return EbAmtBfCheck(p, s, out); }},
  };
  return list;
}

int amountIndex(const EbExport& chosen) {
  for (std::size_t i = 0; chosen.amount != nullptr && i < chosen.arguments.size(); ++i) {
    if (std::string(chosen.arguments[i]) == chosen.amount) return static_cast<int>(i);
  }
  return -1;
}

const EbExport* ebExportNamed(const std::string& name) {
  for (const EbExport& e : ebExports()) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

}  // namespace orveka::calls
