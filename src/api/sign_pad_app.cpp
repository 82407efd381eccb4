/*
 * Constructs the single app during static initialization; theApp() only returns a reference to it.
 */
#include "api/sign_pad_app.h"

#include "settings/settings_backend.h"

namespace orveka {

SignPadApp::SignPadApp() : settings(platformSettings()) {}

namespace {
SignPadApp app;
}

SignPadApp& theApp() {
  return app;
}

}  // namespace orveka
