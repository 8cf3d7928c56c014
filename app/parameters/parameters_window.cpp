#include "app/parameters/parameters_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/main/main_window.h"
#include "app/windows.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kDrawDelayMs = 400;
constexpr int kCloseDeferMs = 500;
constexpr int kShowPreviewMs = 500;
constexpr int kThumbSide = 80;
constexpr int kDockLeft = 11;
constexpr int kDockTop = 112;
constexpr int kTileSide = 256;
constexpr int kTilesPerRow = 5;
constexpr int kTileCount = 10;

QImage ViewOf(const Bitmap& b) {
  if (b.Empty() || b.Format() != PixelFormat::pf24bit) return {};
  return QImage(b.Bits(), b.Width(), b.Height(), static_cast<qsizetype>(b.Stride()), QImage::Format_BGR888).copy();
}

}  // namespace

TForm4::TForm4(QWidget* parent, TimerClock* clock)
    : QWidget(parent), Timer1(this, clock), Timer3(this, clock), Timer2(this, clock) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setObjectName("Form4");
  setWindowTitle("Drawing parameters");
  rt::Form4.PreviewBusyEffect = 0;

  auto& h = Preview.Hooks;
  h.Timer1Interval = [this] { return Timer1.Interval(); };
  h.SetTimer1Interval = [this](int ms) { Timer1.SetInterval(ms); };
  h.SetTimer1Enabled = [this](bool on) { Timer1.SetEnabled(on); };
  h.SetTimer3Interval = [this](int ms) { Timer3.SetInterval(ms); };
  h.LeftButtonDown = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
  h.ShowBusy = [this] {
    if (Spinner) Spinner->show();
  };
  h.HideBusy = [this] {
    if (Spinner) Spinner->hide();
  };
  h.OpenColourDialog = [this] {
    const QColor c = QColorDialog::getColor(Qt::white, this);
    if (c.isValid()) rt::Form4.ColorDialog1Color = static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
  };
  Timer1.OnTimer = [this] { Timer1Timer(Preview); };
  Timer3.OnTimer = [this] { Timer3Timer(Preview); };
  Timer2.OnTimer = [this] {
    Timer2.SetInterval(0);
    if (CloseDeferred) {
      CloseDeferred = false;
      close();
    }
  };

  Params.Hooks.ArmPreviewTimer = [this](int ms) { Timer1.SetInterval(ms); };
  Params.Hooks.ArmDebounceTimer = [this](int ms) { Timer3.SetInterval(ms); };
  Params.Hooks.Changed = [this] { ShowModel(); };

  BuildWidgets();
  InitialiseParameterModel(Params);
  FillList();
  ShowModel();
  SelectTextureTile(0);
}

void TForm4::BuildWidgets() {
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  root->addLayout(left);

  left->addWidget(new QLabel("Drawing style", this));
  Edit1 = new QLineEdit(this);
  Edit1->setReadOnly(true);
  Edit1->installEventFilter(this);
  left->addWidget(Edit1);
  ListBox1 = new QListWidget(this);
  ListBox1->setMinimumHeight(260);
  left->addWidget(ListBox1);
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != Params.ListItemIndex) ListBox1Click(Params, row);
  });

  auto* grid = new QGridLayout;
  left->addLayout(grid);
  for (int s = 0; s < rt::kSlotCount; ++s) {
    Captions[s] = new QLabel(this);
    Sliders[s] = new QSlider(Qt::Horizontal, this);
    Values[s] = new QLabel(this);
    Values[s]->setMinimumWidth(36);
    grid->addWidget(Captions[s], s, 0);
    grid->addWidget(Sliders[s], s, 1);
    grid->addWidget(Values[s], s, 2);
    Bind(new SliderBinding(Sliders[s], rt::Form4.SliderOfSlot(s)));
    Bind(new LabelBinding(Values[s], rt::Form4.ValueLabels[static_cast<size_t>(s)]));
  }

  CheckBox2 = new QCheckBox("Soften edges", this);
  left->addWidget(CheckBox2);
  Bind(new CheckBinding(CheckBox2, rt::Form4.CheckBox2));
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { AddToTimer1(100, 500); });

  auto* texture = new QHBoxLayout;
  left->addLayout(texture);
  CheckBox3 = new QCheckBox("Texture", this);
  texture->addWidget(CheckBox3);
  Bind(new CheckBinding(CheckBox3, rt::Form4.CheckBox3));
  connect(CheckBox3, &QCheckBox::clicked, this, [this] { AddToTimer1(100, 500); });
  UpDown1 = new QSpinBox(this);
  UpDown1->setRange(1, kTileCount);
  texture->addWidget(UpDown1);
  connect(UpDown1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
    rt::Form4.CheckBox3.Checked = true;
    SelectTextureTile(v - 1);
    SyncFromState();
    AddToTimer1(500, 1500);
  });
  TextureStrength = new QComboBox(this);
  for (const auto& item : rt::Form4.TextureList.Items) TextureStrength->addItem(QString::fromStdString(item));
  TextureStrength->setCurrentIndex(std::max(0, rt::Form4.TextureList.ItemIndex));
  texture->addWidget(TextureStrength);
  connect(TextureStrength, qOverload<int>(&QComboBox::activated), this, [this](int row) {
    rt::Form4.TextureList.ItemIndex = row;
    rt::Form4.CheckBox3.Checked = true;
    SyncFromState();
    AddToTimer1(100, 500);
  });

  PageColour = new QPushButton("Page colour...", this);
  left->addWidget(PageColour);
  connect(PageColour, &QPushButton::clicked, this, [this] { Preview.Hooks.OpenColourDialog(); AddToTimer1(200, 700); });

  EraseBk = new QCheckBox("Erase Background", this);
  left->addWidget(EraseBk);
  Bind(new CheckBinding(EraseBk, rt::Form4.EraseBkCheckBox));

  SpeedButton1 = new QPushButton("       Draw!", this);
  SpeedButton1->setMinimumSize(122, 64);
  left->addWidget(SpeedButton1);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

  auto* collapse = new QPushButton("_", this);
  collapse->setFixedSize(28, 28);
  collapse->setToolTip("Collapse");
  left->addWidget(collapse, 0, Qt::AlignRight);
  connect(collapse, &QPushButton::clicked, this, [this] { Image7Click(); });

  auto* right = new QVBoxLayout;
  root->addLayout(right);
  auto* previewRow = new QHBoxLayout;
  right->addLayout(previewRow);
  Image2 = new QLabel(this);
  Image2->setFixedSize(kPreviewSide, kPreviewSide);
  Image2->setCursor(Qt::OpenHandCursor);
  Image2->installEventFilter(this);
  previewRow->addWidget(Image2);
  TrackBar6 = new QSlider(Qt::Vertical, this);
  TrackBar6->setRange(kPreviewMinZoom, kPreviewMaxZoom);
  TrackBar6->setValue(kPreviewMinZoom);
  TrackBar6->setInvertedAppearance(true);
  TrackBar6->setToolTip("100%");
  previewRow->addWidget(TrackBar6);
  connect(TrackBar6, &QSlider::sliderPressed, this, [this] { TrackBar6Enter(Preview); });
  connect(TrackBar6, &QSlider::valueChanged, this, [this](int v) {
    TrackBar6Change(Preview, v);
    TrackBar6->setToolTip(QString::number(rt::Form4.PreviewZoom) + "%");
  });
  right->addStretch();

  Spinner = new QLabel(Image2);
  Spinner->setFixedSize(111, 111);
  Spinner->move((kPreviewSide - 111) / 2, (kPreviewSide - 111) / 2);
  Spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  Spinner->hide();

  Image8 = new QLabel(this);
  Image8->setScaledContents(true);
  Image8->installEventFilter(this);
  Image8->hide();
}

void TForm4::FillList() {
  ListBox1->clear();
  for (int row = 0; row < kListRowCount; ++row) {
    const std::string& t = Params.RowTexts[static_cast<size_t>(row)];
    auto* item = new QListWidgetItem(QString::fromStdString(IsCategoryRow(row) ? t : "     >  " + t), ListBox1);
    if (IsCategoryRow(row)) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
      item->setFlags(Qt::ItemIsEnabled);
    }
  }
}

void TForm4::ShowModel() {
  if (!Edit1) return;
  Edit1->setText(QString::fromStdString(Params.Edit1));
  if (Params.ListItemIndex >= 0 && ListBox1->currentRow() != Params.ListItemIndex) {
    QSignalBlocker block(ListBox1);
    ListBox1->setCurrentRow(Params.ListItemIndex);
  }
  for (int s = 0; s < rt::kSlotCount; ++s) {
    Captions[s]->setText(QString::fromStdString(Params.CaptionLabels[static_cast<size_t>(s)]));
    const bool shown = Params.SlotVisible[static_cast<size_t>(s)];
    Captions[s]->setVisible(shown);
    Sliders[s]->setVisible(shown);
    Values[s]->setVisible(shown);
    Sliders[s]->setTickInterval(Params.TickFrequency[static_cast<size_t>(s)]);
  }
  SyncFromState();
}

void TForm4::Bind(StateBinding* binding) {
  binding->setParent(this);
  bindings_.push_back(binding);
}

void TForm4::SyncFromState() {
  for (StateBinding* b : bindings_) b->SyncFromState();
  if (Image2) {
    const QImage view = ViewOf(rt::Form4.Image2);
    if (!view.isNull()) Image2->setPixmap(QPixmap::fromImage(view));
  }
  if (Spinner && !rt::LoaderForm.Image13.Empty() && !Spinner->pixmap().isNull()) return;
  if (Spinner && !rt::LoaderForm.Image13.Empty()) {
    const Bitmap& b = rt::LoaderForm.Image13;
    if (b.Format() == PixelFormat::pf32bit) {
      QImage img(b.Bits(), b.Width(), b.Height(), static_cast<qsizetype>(b.Stride()),
                 QImage::Format_ARGB32_Premultiplied);
      Spinner->setPixmap(QPixmap::fromImage(img.copy()));
    }
  }
}

void TForm4::AddToTimer1(int ms, int cap) { Timer1.SetInterval(std::min(Timer1.Interval() + ms, cap)); }

void TForm4::SelectTextureTile(int tile) {
  TextureNumber = std::clamp(tile, 0, kTileCount - 1);
  const Bitmap& sheet = rt::Repository.Form4ImageList1;
  if (sheet.Width() >= kTileSide * kTilesPerRow && sheet.Height() >= 2 * kTileSide) {
    CopySheetCell(sheet, rt::Form1.Image4, kTileSide, kTileSide, TextureNumber % kTilesPerRow,
                  TextureNumber / kTilesPerRow);
  }
}

void TForm4::SpeedButton1Click() {
  rt::Form1.EraseBackground = rt::Form4.EraseBkCheckBox.Checked;
  if (rt::Form2.Visible) {
    close();
    return;
  }
  rt::Form2.StopRequested = true;
  if (Form1) Form1->Timer1.SetInterval(kDrawDelayMs);
  hide();
  if (Form1) Form1->activateWindow();
}

void TForm4::Image7Click() {
  if (CollapsedToThumbnail()) return;
  saved_bounds_ = geometry();
  snapshot_ = grab().toImage();
  PanelCollapsed = true;
  Image8->setPixmap(QPixmap::fromImage(snapshot_.scaled(kThumbSide, kThumbSide, Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation)));
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setVisible(w == Image8);
  setMinimumSize(0, 0);
  setFixedSize(kThumbSide, kThumbSide);
  Image8->setGeometry(0, 0, kThumbSide, kThumbSide);
  Image8->show();
  setWindowOpacity(180.0 / 255.0);
  if (Form1) {
    const QRect main = Form1->frameGeometry();
    move(main.left() + kDockLeft, main.top() + kDockTop);
  }
}

void TForm4::Image8MouseEnter() {
  if (!CollapsedToThumbnail()) return;
  Image8->hide();
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w != Image8 && w != ListBox1) w->show();
  }
  ListBox1->show();
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const int w = saved_bounds_.width() < 100 ? 525 : saved_bounds_.width();
  const int h = saved_bounds_.height() < 100 ? 562 : saved_bounds_.height();
  setGeometry(saved_bounds_.left(), saved_bounds_.top(), w, h);
  setWindowOpacity(1.0);
  ShowModel();
  // The wish to be collapsed stays until the main window's command clears it.
}

void TForm4::Edit1Click() { ListBox1->setVisible(!ListBox1->isVisible()); }

void TForm4::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (event->spontaneous()) return;
  rt::Form4.Visible = true;
  if (Params.ListItemIndex < 0) ListBox1Click(Params, kEffectListFirstRow);
  if (!rt::Form1.ManualBrushMode || rt::Form4.EffectIndex == 13) {
    ClampPreviewCorner();
    ShowPlainDetail(CropSourceDetail());
    Timer1.SetInterval(kShowPreviewMs);
  }
  ShowModel();
}

void TForm4::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) rt::Form4.Visible = false;
}

void TForm4::closeEvent(QCloseEvent* event) {
  // A rendering is running: ask it to stop and close once it has.
  if (rt::Form1.Busy) {
    rt::Form2.StopRequested = true;
    CloseDeferred = true;
    Timer2.SetInterval(kCloseDeferMs);
    event->ignore();
    return;
  }
  if (rt::Form4.PreviewBusyEffect == 22) rt::Form2.StopRequested = true;
  event->accept();
}

void TForm4::keyPressEvent(QKeyEvent* event) {
  rt::TrackBar& active = rt::Form4.SliderOfSlot(Params.ActiveSlot);
  switch (event->key()) {
    case Qt::Key_Right: active.SetPosition(active.Position() + 1); SyncFromState(); return;
    case Qt::Key_Left: active.SetPosition(active.Position() - 1); SyncFromState(); return;
    case Qt::Key_Escape:
      if (ListBox1->isVisible()) ListBox1->hide();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      ListBox1->show();
      int row = Params.ListItemIndex;
      const bool sizesDiffer = rt::Form1.Image1.Width() != rt::Form1.Image2.Width() ||
                               rt::Form1.Image1.Height() != rt::Form1.Image2.Height();
      if (event->key() == Qt::Key_Up && row > kEffectListFirstRow) {
        --row;
        if (row == kMergeRow && sizesDiffer) row = kMergeRow - 1;
      } else if (event->key() == Qt::Key_Down && row < kListRowCount - 1) {
        ++row;
        if (row == kMergeRow && sizesDiffer) row = kNoEffectRow;
      }
      ListBox1Click(Params, row);
      return;
    }
    default: QWidget::keyPressEvent(event);
  }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::MouseButtonPress) {
    Edit1Click();
    return true;
  }
  if (watched == Image8 && event->type() == QEvent::Enter) {
    Image8MouseEnter();
    return false;
  }
  if (watched == Image2) {
    auto* me = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        Image2MouseDown(Preview, me->position().toPoint().x(), me->position().toPoint().y());
        return true;
      case QEvent::MouseMove:
        Image2MouseMove(Preview, me->position().toPoint().x(), me->position().toPoint().y());
        return true;
      case QEvent::MouseButtonRelease:
        Image2MouseUp(Preview, me->button() == Qt::RightButton);
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quill::app
