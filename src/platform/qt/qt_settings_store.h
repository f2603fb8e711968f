#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "platform/settings_store.h"

namespace orvel::platform {

// Settings in a per-user INI file, one INI group per section: organisation
// "ZEX PC Applications", application "Orvel". Another file may be named, for
// example to keep a demonstration's settings apart from the user's.
class QtSettingsStore final : public SettingsStore {
 public:
  static constexpr const char* kOrganisation = "ZEX PC Applications";
  static constexpr const char* kApplication = "Orvel";

  QtSettingsStore();                              // the user's own file
  explicit QtSettingsStore(const QString& path);  // a file of the caller's

  QString file_name() const { return settings_->fileName(); }

  std::optional<std::int32_t> read_int(std::string_view section,
                                       std::string_view key) const override;
  std::optional<std::string> read_string(std::string_view section,
                                         std::string_view key) const override;
  bool write_int(std::string_view section, std::string_view key, std::int32_t value) override;
  bool write_string(std::string_view section, std::string_view key,
                    std::string_view value) override;

 private:
  bool write(std::string_view section, std::string_view key, const QVariant& value);
  std::unique_ptr<QSettings> settings_;
};

}  // namespace orvel::platform
