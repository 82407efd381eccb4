#include "api/sign_pad_app.h"

#include "settings/settings_backend.h"

namespace orveka {

SignPadApp::SignPadApp()
    : settings(platformSettings()),
      customerNumber(settings),
      sign(settings),
      pin(settings),
      password(settings),
      rfCard(settings, true),
      qrCode(settings),
      ebRequester(settings),
      ebCard(settings, true),
      cashIc(settings, false),
      spareLink(settings) {}

namespace {
SignPadApp app;
}

SignPadApp& theApp() { return app; }

}  // namespace orveka
