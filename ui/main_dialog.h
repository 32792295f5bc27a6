// The main dialog: the dropped files, the seven options, the live preview of
// a file of the list, the batch conversion and its stop and close rules.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/command_line.h"
#include "job/conversion_options.h"
#include "job/convert_file.h"
#include "job/file_list.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace pixolo {

class PreviewFrame;

class MainDialog : public QDialog {
  Q_OBJECT
 public:
  explicit MainDialog(QWidget* parent = nullptr);
  ~MainDialog() override;

  // Takes files as a drop of them does: they replace the list, in this
  // order, and the preview shows the first. Used for the command line, the
  // file chooser (Ctrl+O) and the clipboard (Ctrl+V).
  void OpenFiles(const QStringList& paths);

  // Sets the controls the program opens with: those the command line
  // names, the others at their defaults; with no option given, the choices
  // remembered from the last run (remembered_choices.h). From then on a
  // change of a remembered control is written to the configuration file.
  void Start(const job::StartOptions& given);

  // The command of "変換": converts every file of the list and writes its
  // page images (and check bitmap on request), then reports in one message.
  void ConvertAll();
  // Paints the PreviewBitmap into the preview frame now.
  void DrawPreview();

  // While a batch runs, ending the dialog waits until the batch has returned.
  void done(int result) override;

  // The dialog's size as the template lays it out, which is also its
  // largest. Its smallest (minimumSize) differs only in the preview frame,
  // at two fifths of its height.
  QSize defaultSize() const { return defaultSize_; }

  // The dialog's state, for a look from outside.
  const job::FileList& fileList() const { return files_; }
  const ConversionSettings& settings() const { return options_.settings; }
  ResizeMode resizeMode() const { return options_.resize; }
  job::FileConverter& converter() { return converter_; }
  bool busy() const { return busy_ != 0; }
  // The index of the file the preview converts: the selected entry of the
  // list, or the first when none is selected.
  int32_t previewIndex() const { return previewIndex_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A control's place at the default size, in the dialog's pixels.
  struct Placement {
    QWidget* widget;
    QRect rect;
  };

  void BuildControls();
  // How much lower than the template the preview frame may become.
  int PreviewShrinkLimit() const;
  void PlaceControls(int height);
  QSize OpeningSize() const;
  void OnDropFiles(const QStringList& paths);
  void OnFileSelected(int row);
  void OnOptionClicked(int id);
  void OnColourCountChosen(int index);
  void OnColourCountTyped(const QString& text);
  void OnExit();
  void ChooseFiles();
  void PasteFiles();
  void RefreshPreview();
  void PumpEvents();
  // The outputs the option controls ask for now.
  job::OutputOptions OutputOptions() const;
  void ShowMessage(const QString& text);
  // Marks the colour count's field when its text is not the count in
  // force: the error colour, and a tooltip naming the count.
  void ShowColourCountInForce();

  // What the batch shows while it runs: a busy pointer and "Pixolo — i / n"
  // as the window's title. Both are back to normal when BatchEnded returns,
  // before the batch shows its message.
  void BatchStarted(int32_t count);
  void BatchFileDone(int32_t done, int32_t count);
  void BatchEnded();

  // What the options set, and the files they apply to.
  job::ConversionOptions options_;
  job::FileList files_;
  // The converter of the preview and the batch.
  job::FileConverter converter_;
  int busy_ = 0;
  int stopRequest_ = 0;
  int32_t previewIndex_ = 0;
  // The end the user asked for while a batch ran.
  std::optional<int> pendingResult_;
  // A quit request arrived during the batch.
  bool quitRequested_ = false;

  QIcon icon_;
  QListWidget* fileListBox_ = nullptr;
  PreviewFrame* previewFrame_ = nullptr;
  QComboBox* colourCountBox_ = nullptr;
  QRadioButton* noCheckBitmapButton_ = nullptr;
  QPushButton* openButton_ = nullptr;
  // Shown in the list while it is empty: the ways to add files.
  QLabel* emptyListCaption_ = nullptr;

  std::vector<Placement> placements_;
  QRect previewRect_;
  QSize defaultSize_;
};

}  // namespace pixolo
