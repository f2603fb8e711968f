#pragma once

// Trace windows: MDI children that show the protocol trace as it runs. Any
// number may be open; they share one font, which the first window to open
// reads from the settings and the last one to close drops again.

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

#include "link/trace.h"
#include "platform/settings_store.h"
#include "texts/text_table.h"

class QMdiArea;

namespace orvel::link {

class TraceWindows;

// The read-only text of one trace window. It keeps roughly the last 32 KB of
// lines (TraceViewText) and shows exactly the text kept.
class CTraceView final : public QPlainTextEdit, public TraceSink {
  Q_OBJECT

 public:
  explicit CTraceView(QWidget* parent = nullptr);

  // Appends the line at the end and moves the caret there.
  void trace_line(int level, const std::string& line) override;

  // The kept text, lines ended by "\r\n".
  const std::string& kept_text() const { return text_.text(); }

 private:
  TraceViewText text_;
};

// The frame of a trace window. Closing it saves its placement under
// "Trace Frame" and tells the manager that it is gone.
class CTraceFrame final : public QMdiSubWindow {
  Q_OBJECT

 public:
  CTraceFrame(TraceWindows& manager, int number);

  CTraceView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<TraceWindows> manager_;
  CTraceView* view_;
};

// The open trace windows of the program: opened and closed from the test
// sheet, fed from the Trace. While at least one window is open the manager is
// attached to the Trace as a single sink and hands every line to each view,
// so that the number of windows is not bounded by the Trace's sink slots.
//
// User-interface thread only.
class TraceWindows final : public QObject {
  Q_OBJECT

 public:
  // The settings section of the windows' placement and their font.
  static constexpr const char* kSection = "Trace Frame";
  // The name of the font value in that section.
  static constexpr const char* kFontName = "Font";

  // `trace`, `store` and `language` must outlive the manager.
  TraceWindows(Trace& trace, platform::SettingsStore& store, texts::Language& language,
               QObject* parent = nullptr);
  ~TraceWindows() override;

  // Opens a new trace window in `area`, at its saved placement or else at
  // default_rect(). The first window to open reads the shared font.
  CTraceFrame* open(QMdiArea* area);
  // Closes every open trace window (each saves its placement).
  void close_all();
  int count() const { return static_cast<int>(frames_.size()); }
  std::vector<CTraceFrame*> frames() const;

  // Shows the font dialog over `parent` with the current font; on OK applies
  // the font. Returns whether a font was chosen.
  bool choose_font(QWidget* parent);
  // Applies `font` to every open trace view and saves it under kSection.
  void apply_font(const QFont& font);
  // The font of the trace views: the shared one while a window is open, else
  // the saved one.
  QFont font() const;

  // Where a trace window opens when no placement is saved: at x 20, its
  // bottom 20 above the client's (not above the top), 560 x 240 where the
  // client has room for it and 40 more, else as much as it has, but not
  // less than 200 x 100.
  static constexpr QSize kDefaultSize{560, 240};
  static constexpr QSize kMinimumSize{200, 100};
  static QRect default_rect(const QSize& client);

 signals:
  // The number of open trace windows changed.
  void count_changed(int count);

 private:
  friend class CTraceFrame;
  class Fanout final : public TraceSink {
   public:
    explicit Fanout(TraceWindows& owner) : owner_(owner) {}
    void trace_line(int level, const std::string& line) override;

   private:
    TraceWindows& owner_;
  };

  // A frame closes or is destroyed: forget it; after the last one, detach
  // from the Trace and drop the shared font.
  void forget(CTraceFrame* frame);
  QFont saved_font() const;

  Trace& trace_;
  platform::SettingsStore& store_;
  texts::Language& language_;
  Fanout fanout_{*this};
  std::vector<QPointer<CTraceFrame>> frames_;
  std::optional<QFont> font_;  // kept while a window is open
  int opened_ = 0;             // windows opened so far, for their titles
};

}  // namespace orvel::link
