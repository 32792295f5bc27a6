// The main dialog: the dropped files, the seven options, the live preview of
// a file of the list, the batch conversion and its stop and close rules.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <cstdint>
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
class PreviewImport;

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
  // Paints the PreviewBitmap into the preview frame now, with nothing over it.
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
  // A picture for the preview is being imported.
  bool previewPending() const { return pendingRequest_ != 0; }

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
  // Converts the previewed entry and shows it. Under 収める and 埋める the
  // picture is imported once, on the preview's thread, and kept for the
  // option changes that do not change it.
  void RefreshPreview();
  // A picture the preview's thread imported for `request`.
  void OnPictureImported(uint64_t request, std::shared_ptr<const job::FittedPicture> picture);
  // The preview of a conversion: the picture, or why there is none.
  void ShowPreview(const job::FileReport& report);
  // After a batch that failed: the failing entry selected and shown with its
  // report, so that the message refers to what is on screen.
  void ShowFailedEntry(int32_t index, const job::FileReport& report);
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
  // The picture the preview imported last, and what it was made of.
  std::shared_ptr<const job::FittedPicture> fitted_;
  job::FittedPictureKey fittedKey_;
  // The import the preview waits for (0: none) and what it is made of; the
  // number of the last request.
  uint64_t pendingRequest_ = 0;
  job::FittedPictureKey pendingKey_;
  uint64_t lastRequest_ = 0;
  // Made at the first import; it takes the converter's budget, so it is
  // declared after it.
  std::unique_ptr<PreviewImport> previewImport_;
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
