/*
 * Builds one text from a request's method, port, speed and inputs. The call id, expiry time,
 * resume time and wait limit are left out, so requests that differ only in those give the same
 * text.
 */
#include <initializer_list>

#include "eb_exports.h"
#include "pad_calls.h"

namespace orveka::bridge {

std::string PadRequest::fingerprint() const {
  std::string text = method;
  for (const std::string& number : {std::to_string(port), std::to_string(speed)}) {
    text.append(1, '\n').append(number);
  }
  // Each value with its name and length: no two sets of inputs make the same text.
  const auto add = [&text](const char* name, const std::string& value) {
    // The length tells where a value ends, so a newline or "=" inside it cannot pass for the next
    // field: the amount 100 adds "amount=3:100".
    text.append(1, '\n').append(name).append(1, '=').append(std::to_string(value.size()));
    text.append(1, ':').append(value);
  };
  add("amount", inputs.amount);
  add("documentDigest", inputs.documentDigest);
  add("text", inputs.text);
  add("picture", inputs.picture);
  add("prefix", inputs.prefix);
  for (const std::string& account : inputs.accounts) add("account", account);
  add("tail", inputs.tail);
  add("export", inputs.ebExport != nullptr ? inputs.ebExport->name : "");
  for (const std::string& arg : inputs.args) add("arg", arg);
  return text;
}

}  // namespace orveka::bridge
