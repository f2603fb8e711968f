#pragma once

// The client side of an SMTP log-in (SASL), through GNU SASL: the
// mechanism chosen among those the server offers, and each answer to the
// server's challenges. Nothing of SASL is written here by hand.

#include <optional>
#include <string>
#include <string_view>

namespace orvel::mail {

class SaslLogin {
 public:
  SaslLogin(std::string user, std::string password);
  ~SaslLogin();
  SaslLogin(const SaslLogin&) = delete;
  SaslLogin& operator=(const SaslLogin&) = delete;

  // The mechanism to use among `offered` (the words after AUTH in the
  // server's EHLO reply); empty when none of them is one this client
  // speaks (SCRAM, CRAM-MD5, PLAIN, LOGIN).
  std::string choose(std::string_view offered);
  // The answer, base64, to a challenge, base64 (empty for the first step).
  // Nothing when the library refuses (a malformed challenge).
  std::optional<std::string> answer(std::string_view challenge);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace orvel::mail
