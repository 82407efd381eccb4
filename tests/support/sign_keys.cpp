/*
 * Puts the two fixed test signing keys into a temporary settings folder.
 */
#include "support/sign_keys.h"

#include "settings/setting_names.h"

namespace orveka::test {

void storeTestSignKeys(const TempSettings& settings) {
  settings.set(setting::kSignKey, kTestSignKey);
  settings.set(setting::kSignMasterKey, kTestSignMasterKey);
}

}  // namespace orveka::test
