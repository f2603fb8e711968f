/*
 * Keeps settings in a QSettings INI file, addressing each value as section/key and converting the
 * file's text to the store's int and string values. Every write is synced to disk at once so that
 * its status can be reported.
 */
#include "platform/qt/qt_settings_store.h"

namespace orvel::platform {
namespace {

// QSettings reads "/" as a group separator; the section is one group, and a
// slash inside a key name ("DTR/DSR") stays part of that key.
QString path_of(std::string_view section, std::string_view key) {
  QString s = QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()));
  // For example, section "Port/1" with key "Baud" becomes "Port\1/Baud".
  s.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return s + QLatin1Char('/') + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

// The per-user INI location derived from the organisation and application names.
QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            kOrganisation, kApplication)) {}

QtSettingsStore::QtSettingsStore(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

std::optional<std::int32_t> QtSettingsStore::read_int(std::string_view section,
                                                      std::string_view key) const {
  const QVariant v = settings_->value(path_of(section, key));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  // Values are read as text so that hand-edited files work: spaces around the number are trimmed,
  // and base 0 reads "0x1F" as 31 and "017" as 15.
  const qlonglong n = v.toString().trimmed().toLongLong(&ok, 0);
  // Signed and unsigned 32-bit values are both accepted; an unsigned one wraps, so 4294967295
  // reads as -1.
  if (!ok || n < INT32_MIN || n > static_cast<qlonglong>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

std::optional<std::string> QtSettingsStore::read_string(std::string_view section,
                                                        std::string_view key) const {
  const QVariant v = settings_->value(path_of(section, key));
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

bool QtSettingsStore::write_int(std::string_view section, std::string_view key,
                                std::int32_t value) {
  return write(section, key, QVariant(value));
}

bool QtSettingsStore::write_string(std::string_view section, std::string_view key,
                                   std::string_view value) {
  return write(section, key,
               QVariant(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))));
}

bool QtSettingsStore::write(std::string_view section, std::string_view key, const QVariant& value) {
  // A file that cannot be written fails before anything is set.
  if (!settings_->isWritable()) return false;
  settings_->setValue(path_of(section, key), value);
  // sync() writes the file now, so that status() reports whether that write succeeded.
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace orvel::platform
