#include "api/sign_pad_app.h"

#include "settings/settings_backend.h"

namespace orveka {

SignPadApp::SignPadApp()
    : settings(platformSettings()),
      customerNumber(settings),
      sign(settings),
      pin(settings),
      password(settings),
      rfCard(settings),
      qrCode(settings),
      ebRequester(settings),
      ebCard(settings),
      cashIc(settings) {}

namespace {
SignPadApp app;
}

SignPadApp& theApp() {
  return app;
}

}  // namespace orveka
