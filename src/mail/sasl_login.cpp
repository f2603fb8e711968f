/*
 * Wraps a GNU SASL client context and at most one session. choose() filters the server's mechanism
 * list down to those named here, lets the library pick among them, and starts a session that holds
 * the user name and the password. answer() then passes each base64 challenge through that session.
 * choose() must succeed first; until it does, answer() returns nothing.
 */
#include "mail/sasl_login.h"

#include <gsasl.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace orvel::mail {

struct SaslLogin::Impl {
  Gsasl* context = nullptr;
  Gsasl_session* session = nullptr;
  std::string user;
  std::string password;
};

SaslLogin::SaslLogin(std::string user, std::string password) : impl_(new Impl) {
  impl_->user = std::move(user);
  impl_->password = std::move(password);
  // A failed init leaves the context null, so choose() returns empty and no session ever starts.
  if (gsasl_init(&impl_->context) != GSASL_OK) impl_->context = nullptr;
}

SaslLogin::~SaslLogin() {
  if (impl_->session) gsasl_finish(impl_->session);
  if (impl_->context) gsasl_done(impl_->context);
  delete impl_;
}

std::string SaslLogin::choose(std::string_view offered) {
  if (!impl_->context) return {};
  // Only mechanisms that need no more than a user name and a password.
  static const char* const kSpoken[] = {"SCRAM-SHA-256", "SCRAM-SHA-1", "CRAM-MD5", "PLAIN",
                                        "LOGIN"};
  std::string usable;
  std::istringstream words{std::string(offered)};
  for (std::string w; words >> w;) {
    // The word is uppercased, so an offer of "plain" matches just as "PLAIN" does.
    for (auto& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* m : kSpoken) {
      if (w == m) usable += (usable.empty() ? "" : " ") + w;
    }
  }
  if (usable.empty()) return {};
  // The library picks from the filtered list, so the order of kSpoken does not decide which
  // mechanism is used.
  const char* best = gsasl_client_suggest_mechanism(impl_->context, usable.c_str());
  if (!best) return {};
  // Each new choose() drops any earlier session before it starts another.
  if (impl_->session) gsasl_finish(impl_->session);
  impl_->session = nullptr;
  if (gsasl_client_start(impl_->context, best, &impl_->session) != GSASL_OK) return {};
  gsasl_property_set(impl_->session, GSASL_AUTHID, impl_->user.c_str());
  gsasl_property_set(impl_->session, GSASL_PASSWORD, impl_->password.c_str());
  return best;
}

std::optional<std::string> SaslLogin::answer(std::string_view challenge) {
  if (!impl_->session) return std::nullopt;
  char* out = nullptr;
  const std::string in(challenge);
  const int rc = gsasl_step64(impl_->session, in.c_str(), &out);
  // GSASL_NEEDS_MORE is a normal step in the middle of an exchange, so its output is returned like
  // a final one.
  if (rc != GSASL_OK && rc != GSASL_NEEDS_MORE) {
    gsasl_free(out);
    return std::nullopt;
  }
  std::string result = out ? out : "";
  gsasl_free(out);
  return result;
}

}  // namespace orvel::mail
