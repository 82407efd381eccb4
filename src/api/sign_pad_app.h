#pragma once

#include "cards/card_read.h"
#include "cards/cash_ic_account_choice.h"
#include "cards/eb_requester.h"
#include "cards/emoney_card_transaction.h"
#include "cards/qr_code_sender.h"
#include "keypad/customer_number_entry.h"
#include "keypad/password_entry.h"
#include "keypad/pin_entry.h"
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
  CustomerNumberEntry customerNumber;
  SignExchange sign;
  PinEntry pin;
  PasswordEntry password;
  CardRead rfCard;
  QrCodeSender qrCode;
  EbRequester ebRequester;
  EmoneyCardTransaction ebCard;
  CashIcAccountChoice cashIc;
};

SignPadApp& theApp();

}  // namespace orveka
