#pragma once

#include "cards/cash_ic_dialog.h"
#include "cards/eb_card_dialog.h"
#include "cards/eb_requester.h"
#include "cards/qr_code_sender.h"
#include "cards/rf_card_dialog.h"
#include "keypad/customer_number_dialog.h"
#include "keypad/password_dialog.h"
#include "keypad/pin_dialog.h"
#include "settings/settings_store.h"
#include "sign/sign_exchange.h"

namespace orveka {

// The library's one process-wide object: the settings and one controller per family of exports,
// built in this order when the library is loaded and destroyed in reverse when it is unloaded
// (each controller's link closes with it).
class SignPadApp {
 public:
  SignPadApp();

  SettingsStore settings;
  CustomerNumberDialog customerNumber;
  SignExchange sign;
  PinDialog pin;
  PasswordDialog password;
  RfCardDialog rfCard;
  QrCodeSender qrCode;
  EbRequester ebRequester;
  EbCardDialog ebCard;
  CashIcDialog cashIc;
};

SignPadApp& theApp();

}  // namespace orveka
