// The batch-processing window: a list of picture files, an output folder
// and the overwrite choice; Start opens each file as the main window's
// source, has the main window's dispatcher draw it with the effect chosen
// once in the drawing-parameters window, and writes the drawing into the
// output folder (batch_model.h names and encodes it). Its visibility is
// part of the run-time state (rt::Form2.Visible), which the effects, the
// final composition and the idle handler read; so are the program-wide
// stop flag and the batch's cancel flag (rt::Form2).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quill::app {

const char* const kBatchOpenFilter =
    "All Image Files (*.jpg, *.png, *.bmp)|*.jpg;*.jpeg;*.png;*.bmp|PNG Image Files (*.png)|*.png|"
    "BMP Image Files (*.bmp)|*.bmp|JPEG Image Files (*.jpg)|*.jpg;*.jpeg";
const char* const kSelectDirectoryCaption = "Select a directory";
const char* const kNoOutputFolderMsg = "Please choose an output folder for the processed pictures first.";
const char* const kBatchFailuresMsg = "These files could not be processed:";
constexpr int kBatchClientWidth = 394;
constexpr int kBatchClientHeight = 378;
constexpr int kBatchDispatchDelayMs = 100;
constexpr int kBatchCloseDelayMs = 1000;
constexpr double kChoosingOpacity = 127.0 / 255.0;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Label1;          // heading of the list
  QListWidget* ListBox1;   // files to process, full paths, multi-select
  QPushButton* Button1;    // add files
  QPushButton* Button4;    // cancel
  QPushButton* Button5;    // start
  QCheckBox* CheckBox1;    // overwrite existing files
  QLabel* Label2;          // "Output directory"
  QLineEdit* Edit1;        // the output folder, with its final "/"
  QPushButton* Button2;    // picks the output folder
  QPushButton* Button3;    // "Remove selected file(s)": hidden, the Delete key removes
  QProgressBar* ProgressBar1;  // files done during a run
  ArmableTimer Timer1;     // closes the window after Cancel

  // Start: the batch loop. Nothing while an effect or a run goes; an empty
  // list only closes the window; a missing output folder is refused with
  // a message. The list is taken as it stands when the run starts and the
  // controls stay locked until it ends; a file that cannot be read, drawn
  // or written is passed over, and every such file is named in one message
  // at the end; so is a file whose drawing was stopped from elsewhere,
  // which is not written.
  void Button5Click();
  // Cancel: the running effect stops, the run ends after it without
  // writing its file, the list is emptied and the window closes 1 s later.
  // Esc and the close box during a run do the same.
  void Button4Click();
  void Timer1Timer();
  // Add files through the open dialog (several at once).
  void Button1Click();
  // The output folder through the folder dialog.
  void Button2Click();
  // A typed output folder that does not exist is emptied.
  void Edit1Exit();
  // Removes the selected files (the Delete key).
  void RemoveSelectedFiles();
  // Files dropped from the file manager, paths taken whole; an empty output
  // folder becomes the first listed file's folder.
  void FilesDrop(const QStringList& Paths);

  // True while the batch loop runs; while the effect is chosen.
  bool Running() const { return running_; }
  bool ChoosingEffect() const { return choosing_; }
  // The files of the list, in order.
  QStringList Files() const;

  void ApplyTexts(const TextTable& Memo);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LockControls(bool locked);
  // Loads one file as source and drawing; false with the reason when it
  // cannot be read (the pictures then stay as they were).
  bool OpenImage(const QString& FileName, std::string* error);
  // The effect chosen in the parameters window shown modally.
  void ChooseEffect();
  // The batch loop over the files taken at Start.
  void RunFiles(const QStringList& files, const std::string& folder, bool overwrite, QStringList& failures);
  // Waits, pumping, until the dispatcher has drawn the file; false when the
  // run is cancelled meanwhile.
  bool WaitForDrawing();
  // The run is over: cancelled (Cancel, a rotation out of memory, the main
  // window closing) or not.
  bool RunCancelled() const;
  void SelectOnly(int row);
  void FinishRun(const QStringList& Failures);

  bool running_ = false;
  bool choosing_ = false;
  bool placed_ = false;
  bool main_was_shown_ = false;
  QString last_dialog_file_;
};

}  // namespace quill::app
