// The preview of pictures that are imported: on the preview's thread while
// the window goes on answering, the newest request winning, the fitted
// picture kept for the options that do not change it; and what the frame
// says when an entry cannot be shown, also after a batch that failed on it.
#include <QAccessible>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "i18n/translate.h"
#include "job/messages.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/preview_frame.h"

using pixolo::ImportBudget;
using pixolo::ImportedBitmap;
using pixolo::ResizeMode;
using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewAt;

namespace {

// The dot in the middle of the screen, inside any fitted picture, which
// stands centred.
QColor PreviewCentre(pixolo::MainDialog& dialog) { return PreviewAt(dialog, 256, 212); }

// Holds back the imports that wait on it until it is opened.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
  }
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// The colour a fake import paints a file in: its name's first letter tells.
pixolo::test::Rgb ColourOf(const std::string& path) {
  switch (path[path.rfind('/') + 1]) {
    case 'a': return {255, 0, 0};
    case 'b': return {0, 255, 0};
    default: return {0, 0, 255};
  }
}

// A picture as an import would make it, 64 x 48, in the file's colour, at
// the interlace asked for.
ImportedBitmap FakePicture(const std::string& path, bool interlace) {
  const pixolo::test::Rgb colour = ColourOf(path);
  ImportedBitmap picture;
  picture.file = pixolo::test::MakeBmp(64, interlace ? 48 : 24, [&](int, int) { return colour; });
  return picture;
}

QColor ToColor(pixolo::test::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

}  // namespace

class MainDialogPreviewTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

 private:
  pixolo::PreviewFrame* Frame() { return Control<pixolo::PreviewFrame>(1001); }

  QString FrameDescription() {
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(Frame());
    return frame->text(QAccessible::Description);
  }

  QString WriteFile(const QString& name, const std::string& bytes) {
    const std::string path = dir_->File(name.toStdString());
    pixolo::test::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return QString::fromStdString(path);
  }

 private slots:
  // While a slow import runs the window handles events and option clicks;
  // a newer request replaces it, and its late picture is never shown.
  void slowImportLeavesTheWindowAnsweringAndTheNewestRequestWins() {
    Gate first;
    Gate second;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    dialog_->converter().SetImporter(
        [&](const std::string& path, ResizeMode, bool interlace, ImportBudget&) {
          const int order = ++started;
          (order == 1 ? first : second).Wait();
          ImportedBitmap picture = FakePicture(path, interlace);
          ++finished;
          return picture;
        });
    // Whatever the test's end, no import is left waiting on a gate.
    struct Opener {
      Gate& a;
      Gate& b;
      ~Opener() {
        a.Open();
        b.Open();
      }
    } opener{first, second};

    Click(1022);
    const QStringList files = {WriteFile("a.png", "a"), WriteFile("b.png", "b")};
    Drop(files);
    QVERIFY(dialog_->previewPending());
    QVERIFY(Frame()->working());
    QCOMPARE(Frame()->text(), QString::fromStdString(pixolo::i18n::Translate("読み込み中…")));

    // The window answers: a timer fires, an option click is handled.
    bool fired = false;
    QTimer::singleShot(0, dialog_.get(), [&] { fired = true; });
    QTRY_VERIFY(fired);
    auto* combo = Control<QComboBox>(1014);
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(dialog_->settings().colourCount, 3);
    QVERIFY(dialog_->previewPending());

    // The second file is chosen while the first is still being read.
    Control<QListWidget>(1000)->setCurrentRow(1);
    QCOMPARE(dialog_->previewIndex(), 1);

    // The first picture comes late and is dropped.
    first.Open();
    QTRY_COMPARE(finished.load(), 1);
    QTest::qWait(50);
    QVERIFY(dialog_->previewPending());
    QVERIFY(Frame()->working());
    QCOMPARE(dialog_->converter().results().width(), 0);

    second.Open();
    WaitForPreview();
    QCOMPARE(started.load(), 2);
    QCOMPARE(PreviewCentre(*dialog_), ToColor(ColourOf("b.png")));
    QCOMPARE(dialog_->converter().results().settings().colourCount, 3);
    QVERIFY(!Frame()->working());
    QVERIFY(Frame()->text().isEmpty());
  }

  // The options that do not change the fitted picture convert it again
  // without a new import; interlace, another file, or the same file
  // changed import again.
  void fittedPictureIsKeptForTheOptionsThatDoNotChangeIt() {
    std::atomic<int> imports{0};
    dialog_->converter().SetImporter(
        [&](const std::string& path, ResizeMode, bool interlace, ImportBudget&) {
          ++imports;
          return FakePicture(path, interlace);
        });
    Click(1023);
    const QString picture = WriteFile("a.png", "a");
    Drop({picture, WriteFile("b.png", "b")});
    WaitForPreview();
    QCOMPARE(imports.load(), 1);

    auto* combo = Control<QComboBox>(1014);
    QTest::keyClick(combo, Qt::Key_Up);
    for (int id : {1007, 1009, 1011, 1013, 1016, 1017, 1018, 1015, 1020}) Click(id);
    QVERIFY(!dialog_->previewPending());
    QCOMPARE(imports.load(), 1);
    const pixolo::ImageConverter& results = dialog_->converter().results();
    QCOMPARE(results.settings(), dialog_->settings());
    QCOMPARE(results.settings().colourCount, 3);
    QCOMPARE(PreviewCentre(*dialog_), ToColor(ColourOf("a.png")));

    Click(1005);
    WaitForPreview();
    QCOMPARE(imports.load(), 2);
    QCOMPARE(results.height(), 24);

    Control<QListWidget>(1000)->setCurrentRow(1);
    WaitForPreview();
    Control<QListWidget>(1000)->setCurrentRow(0);
    WaitForPreview();
    QCOMPARE(imports.load(), 4);

    // Another size, so the file's stamp changes whatever the clock's grain.
    WriteFile("a.png", "a, changed");
    Click(1012);
    WaitForPreview();
    QCOMPARE(imports.load(), 5);
  }

  // The frame says why an entry cannot be shown, in the batch's words, and
  // its accessible description says the same; a picture clears both.
  void frameSaysWhyAnEntryCannotBeShown() {
    const QString good = WriteBmp("good.bmp", 64, 48, {255, 255, 255});
    const QString notes = WriteFile("notes.txt", "hi");
    const QString broken = WriteFile("broken.png", "not a picture");
    const QString missing = QString::fromStdString(dir_->File("missing.bmp"));
    pixolo::job::FileReport notBmp;
    notBmp.conversion = pixolo::LoadError::kNotBmp;
    const QString hint = QString::fromStdString(
        pixolo::job::ResizeHint(notBmp, pixolo::i18n::Translate("サイズ調整"),
                                pixolo::i18n::Translate("収める"), pixolo::i18n::Translate("埋める")));
    QVERIFY(hint.contains(QStringLiteral("収める")));
    struct Case {
      QString file;
      int resize;
      QString text;
    };
    const Case cases[] = {
        {notes, 1021, QStringLiteral("ＢＭＰファイルを指定して下さい\n") + hint},
        {missing, 1021, QStringLiteral("ファイルが見つかりません")},
        {broken, 1022, QStringLiteral("画像を読み込めません")},
        {missing, 1023, QStringLiteral("ファイルが見つかりません")},
    };
    for (const Case& c : cases) {
      Click(c.resize);
      Drop({good, c.file});
      WaitForPreview();
      QVERIFY(Frame()->text().isEmpty());
      QVERIFY(FrameDescription().isEmpty());
      Control<QListWidget>(1000)->setCurrentRow(1);
      WaitForPreview();
      QCOMPARE(Frame()->text(), c.text);
      QCOMPARE(FrameDescription(), c.text);
      QVERIFY(pixolo::test::PreviewIsBlack(*dialog_));
    }
    // A bitmap shown again leaves nothing to say.
    Click(1021);
    Drop({good});
    QVERIFY(Frame()->text().isEmpty());
  }

  // A batch that stops at a failure leaves the failing entry selected and
  // shown with its message, which is the one the box gives.
  void batchFailureSelectsAndShowsTheFailingEntry() {
    const QStringList files = {WriteBmp("one.bmp", 64, 48, {255, 255, 255}),
                               WriteBmp("wide.bmp", 600, 48, {255, 0, 0}),
                               WriteBmp("three.bmp", 64, 48, {0, 0, 255})};
    Drop(files);
    QCOMPARE(dialog_->previewIndex(), 0);
    MessageBoxAnswerer answerer;
    dialog_->ConvertAll();
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("横幅が５１２を超えています")});
    QCOMPARE(Control<QListWidget>(1000)->currentRow(), 1);
    QCOMPARE(dialog_->previewIndex(), 1);
    QCOMPARE(Frame()->text(), answerer.texts.last());
    QCOMPARE(FrameDescription(), answerer.texts.last());
    // Choosing another entry shows it as ever.
    Control<QListWidget>(1000)->setCurrentRow(2);
    QCOMPARE(dialog_->previewIndex(), 2);
    QVERIFY(Frame()->text().isEmpty());
    QCOMPARE(PreviewAt(*dialog_, 0, 0), QColor(0, 0, 255));  // a bitmap stands at the top left
  }
};

int main(int argc, char** argv) { return pixolo::test::RunDialogTests<MainDialogPreviewTest>(argc, argv); }

#include "main_dialog_preview_test.moc"
