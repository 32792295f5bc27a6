// Control 1001: the frame that shows the PreviewBitmap, stretched to the
// frame's size in both directions, and over it, when there is something to
// say, why no picture is shown or that one is being read.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "job/convert_file.h"

namespace pixolo {

class PreviewFrame : public QWidget {
  Q_OBJECT
 public:
  // `picture` is the converter's preview, read at every paint.
  PreviewFrame(const job::PreviewPicture& picture, QWidget* parent);

  // Shows the converter's preview as it is now, with nothing over it.
  void ShowPicture();
  // Shows the preview dimmed, with `text` over it: a picture is on its way.
  void ShowWorking(const QString& text);
  // Shows `text` over the (black) preview: why the entry cannot be shown.
  void ShowFailure(const QString& text);

  // What the frame says over the picture, which its accessible description
  // carries too; empty while it shows the picture alone.
  const QString& text() const { return text_; }
  bool working() const { return working_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show(const QString& text, bool working);

  job::PreviewPicture picture_;
  QString text_;
  bool working_ = false;
};

}  // namespace pixolo
