#include "link/ui/trace_window.h"

#include <QCloseEvent>
#include <QFontDialog>
#include <QMdiArea>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

#include "settings/settings.h"
#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "texts/ui/translate_qt.h"

namespace orvel::link {
namespace {

// The view shows "\n" where the kept text has "\r\n", so that both hold the
// same lines.
QString shown(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

}  // namespace

// --- CTraceView ---

CTraceView::CTraceView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  // Keep the caret visible in a read-only view, so that it shows where the
  // newest line went.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CTraceView::trace_line(int /*level*/, const std::string& line) {
  const std::size_t cut = text_.append(line);
  if (cut > 0) {
    // The front was cut from the kept text: show the kept text anew rather
    // than count characters of a document whose line breaks differ from it.
    setPlainText(shown(text_.text()));
  } else {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown(line) + QLatin1Char('\n'));
  }
  QTextCursor caret = textCursor();
  caret.movePosition(QTextCursor::End);
  setTextCursor(caret);
  ensureCursorVisible();
}

// --- CTraceFrame ---

CTraceFrame::CTraceFrame(TraceWindows& manager, int number)
    : manager_(&manager), view_(new CTraceView(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view_);
  // The window kind's own name, numbered as further windows open.
  setWindowTitle(QStringLiteral("Trace Window %1").arg(number));
}

void CTraceFrame::closeEvent(QCloseEvent* event) {
  if (manager_) {
    settings::WidgetPlacement placement(this);
    settings::save_placement(manager_->store_, TraceWindows::kSection, placement);
  }
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted() && manager_) manager_->forget(this);
}

// --- TraceWindows ---

TraceWindows::TraceWindows(Trace& trace, platform::SettingsStore& store, texts::Language& language,
                           QObject* parent)
    : QObject(parent), trace_(trace), store_(store), language_(language) {}

TraceWindows::~TraceWindows() {
  // Frames that outlive the manager (their MDI area is deleted later) keep
  // no pointer to it; the Trace must not hand lines to a gone manager.
  if (!frames_.empty()) trace_.detach(&fanout_);
}

void TraceWindows::Fanout::trace_line(int level, const std::string& line) {
  // A view may open or close while the lines are handed out.
  const std::vector<CTraceFrame*> frames = owner_.frames();
  for (CTraceFrame* frame : frames) frame->view()->trace_line(level, line);
}

std::vector<CTraceFrame*> TraceWindows::frames() const {
  std::vector<CTraceFrame*> out;
  for (const QPointer<CTraceFrame>& f : frames_) {
    if (f) out.push_back(f.data());
  }
  return out;
}

QRect TraceWindows::default_rect(const QSize& client) {
  // Wide enough for a line with its time and direction, high enough for a
  // dozen lines; narrower and lower where the area is small.
  const int width = std::clamp(client.width() - 40, kMinimumSize.width(), kDefaultSize.width());
  const int height = std::clamp(client.height() - 40, kMinimumSize.height(), kDefaultSize.height());
  return QRect(20, std::max(0, client.height() - height - 20), width, height);
}

QFont TraceWindows::saved_font() const {
  return settings::to_qfont(settings::Settings(store_, kSection).get_font(kFontName));
}

QFont TraceWindows::font() const { return font_ ? *font_ : saved_font(); }

CTraceFrame* TraceWindows::open(QMdiArea* area) {
  if (!area) return nullptr;
  const bool first = frames_.empty();
  if (first) font_ = saved_font();

  auto* frame = new CTraceFrame(*this, ++opened_);
  frame->view()->setFont(*font_);
  area->addSubWindow(frame);
  frames_.emplace_back(frame);
  // A frame deleted without being closed (its MDI area goes first) is
  // forgotten as well.
  connect(frame, &QObject::destroyed, this, [this] { forget(nullptr); });

  settings::WidgetPlacement placement(frame);
  const auto restored = settings::restore_placement(store_, kSection, placement, false);
  if (restored.outcome != settings::RestoreResult::kApplied) {
    frame->setGeometry(default_rect(area->viewport()->size()));
  }
  frame->show();

  if (first) trace_.attach(&fanout_);
  emit count_changed(count());
  return frame;
}

void TraceWindows::close_all() {
  for (CTraceFrame* frame : frames()) frame->close();
}

void TraceWindows::forget(CTraceFrame* frame) {
  const std::size_t before = frames_.size();
  std::erase_if(frames_, [frame](const QPointer<CTraceFrame>& f) { return !f || f == frame; });
  if (frames_.size() == before) return;
  if (frames_.empty()) {
    trace_.detach(&fanout_);
    font_.reset();
  }
  emit count_changed(count());
}

bool TraceWindows::choose_font(QWidget* parent) {
  texts::TextTable table(language_);
  bool ok = false;
  const QFont chosen =
      QFontDialog::getFont(&ok, font(), parent, texts::qtr(table, "#:trace_font_title"));
  if (ok) apply_font(chosen);
  return ok;
}

void TraceWindows::apply_font(const QFont& font) {
  if (!frames_.empty()) font_ = font;
  for (CTraceFrame* frame : frames()) frame->view()->setFont(font);
  settings::Settings(store_, kSection).put_font(kFontName, settings::from_qfont(font));
}

}  // namespace orvel::link
