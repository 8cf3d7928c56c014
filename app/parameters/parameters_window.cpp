#include "app/parameters/parameters_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <functional>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/main/qt_bitmap.h"
#include "app/main/style_model.h"
#include "app/main/web_site.h"
#include "app/parameters/loader_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/tools/frames_window.h"
#include "app/tools/window_effects.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "effects/painting/paper_textures.h"
#include "imaging/builtin_pictures.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kDrawDelayMs = 400;
constexpr int kCloseDeferMs = 500;
constexpr int kScriptButtonSide = 28;

// The script button's picture: a sheet with the lines of a script and the
// triangle of a run, in the window's text colour.
QPixmap ScriptButtonPicture(const QColor& Ink) {
  QPixmap picture(24, 24);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Ink, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(3.5, 2.5, 13, 18), 1.5, 1.5);
  for (int y = 7; y <= 15; y += 4) p.drawLine(QPointF(6.5, y), QPointF(13.5, y));
  p.setPen(Qt::NoPen);
  p.setBrush(Ink);
  p.drawPolygon(QPolygonF({QPointF(13, 12), QPointF(22, 17), QPointF(13, 22)}));
  return picture;
}
constexpr int kShowPreviewMs = 500;
constexpr int kOptionPreviewMs = 500;
constexpr int kShowFitHeight = 600;
constexpr int kThumbSide = 80;
constexpr int kDockLeft = 11;
constexpr int kDockTop = 112;
constexpr int kTileSide = 256;
constexpr int kTilesPerRow = 5;
constexpr int kTileCount = 10;
constexpr int kClientHeight = 533;  // room for the drop-down list under the name box
constexpr int kListWidth = 271;
constexpr int kListHeight = 485;
constexpr int kListRowHeight = 13;
constexpr int kListRowPixels = 11;  // font size that fits the 13-pixel rows
constexpr int kThumbnailGap = 10;
constexpr int kRestoreWidth = 525;
constexpr int kRestoreHeight = 562;
constexpr int kTinyBound = 100;
// The shrinking runs d = 105 down to 16 (sides 525 ... 80), the growing back
// the other way; 89 steps between the dock and the window's place.
constexpr int kAnimFirst = 16;
constexpr int kAnimLast = 105;
constexpr int kAnimSteps = kAnimLast - kAnimFirst;
constexpr int kAnimSide = 5;
constexpr int kCollapsedOpacity = 180;
constexpr int kOpaque = 255;
constexpr int kCreatedOpacity = 1;  // see-through until the first activation
// Client widths: 464 and the 83-pixel user-brush buttons, or the narrow form.
constexpr int kBrushButtonsWidth = 83;
constexpr int kWidthBesideBrushButtons = 464;
constexpr int kNarrowClientWidth = 527;
constexpr int kStrengthRows = 3;
constexpr int kSliderPageStep = 1;
constexpr int kMaxButtonSide = 30;
const char* const kMaxText = "MAX";
// The sliders keep one length whatever the effect and its captions: each
// stands under its caption and value (the MAX button beside the value).
constexpr int kSliderLength = 220;
constexpr int kSlotSpacing = 0;
constexpr int kDrawButtonHeight = 44;
constexpr int kCornerButtonSide = 28;

// Draw! from the keyboard: Ctrl with Enter (Enter alone loads a custom
// brush).
bool IsDrawKey(const QKeyEvent* e) {
  return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier);
}

// The collapse picture: a window shrinking into its top-left corner, in
// a grey that reads on the light and the dark styles.
QIcon CollapseGlyph() {
  QPixmap pm(kCornerButtonSide * 2, kCornerButtonSide * 2);
  pm.fill(Qt::transparent);
  QPainter g(&pm);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(2, 2);
  const QColor ink(0x9A, 0xA0, 0xA8);
  g.setPen(QPen(ink, 1.4));
  g.setBrush(Qt::NoBrush);
  g.drawRect(QRectF(6.5, 6.5, 15, 15));
  g.setBrush(ink);
  g.drawRect(QRectF(6.5, 6.5, 6, 6));
  g.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(19, 19), QPointF(14.5, 14.5));
  g.drawLine(QPointF(14.5, 14.5), QPointF(14.5, 17.5));
  g.drawLine(QPointF(14.5, 14.5), QPointF(17.5, 14.5));
  g.end();
  return QIcon(pm);
}

QImage ViewOf(const Bitmap& b) {
  if (b.Empty() || b.Format() != PixelFormat::pf24bit) return {};
  return ImageFromBitmap(b);
}

void SetOpacity(QWidget* w, int alpha) { w->setWindowOpacity(alpha / 255.0); }

// The effect list's own drawing: the row colours of the window style in
// use, category rows in bold, merge greyed while it cannot be chosen.
class EffectRowDelegate : public QStyledItemDelegate {
 public:
  explicit EffectRowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const bool selected = row == list_->currentRow();
    const bool light = LightListRows(TheStyleChecks());
    QColor back, text;
    if (light) {
      back = selected ? QColor(255, 233, 150) : QColor(255, 250, 255);
      text = Qt::black;
    } else {
      back = selected ? QColor(95, 95, 95) : QColor(35, 35, 35);
      text = selected ? QColor(Qt::white) : QColor(192, 192, 192);
    }
    if (row == kMergeRow && PicturesDifferInSize()) text = Qt::gray;
    p->save();
    p->fillRect(option.rect, back);
    QFont f = option.font;
    f.setPixelSize(kListRowPixels);
    f.setBold(IsCategoryRow(row));
    p->setFont(f);
    p->setPen(text);
    p->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(kListWidth, kListRowHeight);
  }

 private:
  QListWidget* list_;
};

}  // namespace

int ClientWidthOfEffect(int effect) {
  switch (effect) {
    case 7: case 15: case 20: case 28: case 30: return kWidthBesideBrushButtons + kBrushButtonsWidth;
    default: return kNarrowClientWidth;
  }
}

QString TextureCaption(int tile) { return QString("%1 %2  ").arg(Messages().TextureText).arg(tile + 1); }

ParametersMainWindow* TForm4::MainWindow = nullptr;
QPointer<QWidget> TForm4::ScriptWindow;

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
  // The spinner comes as a run begins, past the run's guards: the window
  // takes the width of the effect that runs first.
  h.ShowBusy = [this] {
    FitWidthToEffect();
    if (LoaderForm) {
      LoaderForm->Over = Form4;
      LoaderForm->FormShow();
    }
  };
  h.HideBusy = [] {
    if (LoaderForm) LoaderForm->FormClose();
  };
  h.OpenColourDialog = [this] {
    QColor c = Qt::white;
    if (Dialogs().GetColor(c)) rt::Form4.ColorDialog1Color = static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
  };
  Timer1.OnTimer = [this] { Timer1Timer(Preview); };
  Timer3.OnTimer = [this] { Timer3Timer(Preview); };
  Timer2.OnTimer = [this] {
    Timer2.SetInterval(0);
    if (CloseDeferred) {
      CloseDeferred = false;
      closing_now_ = true;
      close();
      closing_now_ = false;
    }
  };

  Params.Hooks.ArmPreviewTimer = [this](int ms) { Timer1.SetInterval(ms); };
  Params.Hooks.ArmDebounceTimer = [this](int ms) { Timer3.SetInterval(ms); };
  Params.Hooks.Changed = [this] { ShowModel(); };

  BuildWidgets();
  BuildMenuBar();
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(MinimumWindowHeight());
  InitialiseParameterModel(Params);
  FillList();
  ShowModel();
  SetOpacity(this, kCreatedOpacity);
  PlaceAtCreation();
  RegisterWindowTexts(this, TextStep::Parameters, [this](const TextTable& t, const QString&) { ApplyTexts(t); });
}

void TForm4::PlaceAtCreation() {
  resize(sizeHint().expandedTo(minimumSizeHint()));
  if (MainWindow && MainWindow->SilentStart()) return;
  const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!sc) return;
  const QRect desk = sc->geometry();
  // Placed through its window, as a window manager would: the widget's own
  // move would pin the frame margins of the bordered window on the later
  // borderless thumbnail.
  winId();
  windowHandle()->setFramePosition(QPoint(desk.width() / 2 - width() / 2, desk.height() / 2 - height() / 2));
}

void TForm4::BuildWidgets() {
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  root->addLayout(left);

  Label10 = new QLabel("Drawing style", this);
  left->addWidget(Label10);
  Edit1 = new QLineEdit(this);
  Edit1->setReadOnly(true);
  Edit1->installEventFilter(this);
  // The name box with the style's list arrow at its right end.
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(0);
  left->addLayout(nameRow);
  nameRow->addWidget(Edit1);
  Image5 = new QLabel(this);
  Image5->setFixedSize(17, 19);
  Image5->setCursor(Qt::PointingHandCursor);
  Image5->installEventFilter(this);
  nameRow->addWidget(Image5, 0, Qt::AlignVCenter);
  // The drop-down list lies over the controls below the name box.
  ListBox1 = new QListWidget(this);
  ListBox1->setItemDelegate(new EffectRowDelegate(ListBox1));
  ListBox1->setUniformItemSizes(true);
  ListBox1->setFocusPolicy(Qt::NoFocus);
  ListBox1->setMouseTracking(true);
  ListBox1->viewport()->installEventFilter(this);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->hide();
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != Params.ListItemIndex) ListBox1Click(Params, row);
  });
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = ListBox1->row(item);
    if (IsCategoryRow(row)) return;  // the list stays open
    ListBox1Click(Params, row);
    CloseList();
  });

  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(kSlotSpacing);
  Grid = grid;
  left->addLayout(grid);
  for (int s = 0; s < rt::kSlotCount; ++s) {
    Captions[s] = new QLabel(this);
    Sliders[s] = new QSlider(Qt::Horizontal, this);
    Values[s] = new QLabel(this);
    Values[s]->setMinimumWidth(36);
    // A click on the groove moves a slider by one; the sliders are no tab
    // stops and hand the keyboard on to the window as soon as they get it.
    Sliders[s]->setPageStep(kSliderPageStep);
    Sliders[s]->setFocusPolicy(Qt::ClickFocus);
    Sliders[s]->setFixedWidth(kSliderLength);
    Values[s]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(Captions[s], 2 * s, 0);
    grid->addWidget(Values[s], 2 * s, 1);
    grid->addWidget(Sliders[s], 2 * s + 1, 0, 1, 2, Qt::AlignLeft);
    Bind(new SliderBinding(Sliders[s], rt::Form4.SliderOfSlot(s)));
    Bind(new LabelBinding(Values[s], rt::Form4.ValueLabels[static_cast<size_t>(s)]));
  }
  // The MAX button beside the value of the slot the effect gives it.
  Image4 = new QToolButton(this);
  Image4->setText(kMaxText);
  Image4->setFixedSize(kMaxButtonSide, kMaxButtonSide);
  Image4->setCursor(Qt::PointingHandCursor);
  Image4->hide();
  connect(Image4, &QToolButton::clicked, this, [this] { Image4Click(Params); });

  // The "X 2" options of the two effects that have one; the effect table
  // shows the one that belongs to the chosen effect.
  auto* doubles = new QHBoxLayout;
  left->addLayout(doubles);
  CheckBox6 = new QCheckBox(QString::fromStdString(rt::Form4.CheckBox6.Caption), this);
  CheckBox8 = new QCheckBox(QString::fromStdString(rt::Form4.CheckBox8.Caption), this);
  for (QCheckBox* box : {CheckBox6, CheckBox8}) doubles->addWidget(box);
  doubles->addStretch();
  Bind(new CheckBinding(CheckBox6, rt::Form4.CheckBox6));
  Bind(new CheckBinding(CheckBox8, rt::Form4.CheckBox8));
  connect(CheckBox6, &QCheckBox::clicked, this, [this] {
    setFocus();  // the keys stay with the window
    Timer1.SetInterval(kOptionPreviewMs);
  });
  connect(CheckBox8, &QCheckBox::clicked, this, [this] { Timer1.SetInterval(kOptionPreviewMs); });

  CheckBox2 = new QCheckBox("Soften edges", this);
  left->addWidget(CheckBox2);
  Bind(new CheckBinding(CheckBox2, rt::Form4.CheckBox2));
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { AddToTimer1(100, 500); });

  // The frame and text options, each with its window behind "...".
  const auto option = [this, left](QCheckBox*& box, QPushButton*& more, rt::CheckBox& state) {
    auto* row = new QHBoxLayout;
    left->addLayout(row);
    box = new QCheckBox(QString::fromStdString(state.Caption), this);
    more = new QPushButton("...", this);
    more->setFixedSize(28, 22);
    more->setStyleSheet("padding: 0");  // the dots fill the small button
    more->setCursor(Qt::PointingHandCursor);
    row->addWidget(box);
    row->addWidget(more);
    row->addStretch();
    Bind(new CheckBinding(box, state));
  };
  option(CheckBox1, Button2, rt::Form4.CheckBox1);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

  auto* texture = new QHBoxLayout;
  left->addLayout(texture);
  // The caption the activation gives it (with the tile number), so the
  // window is laid out for it from the start.
  CheckBox3 = new QCheckBox(TextureCaption(0), this);
  texture->addWidget(CheckBox3);
  Bind(new CheckBinding(CheckBox3, rt::Form4.CheckBox3));
  connect(CheckBox3, &QCheckBox::clicked, this, [this] { AddToTimer1(100, 500); });
  UpDown1 = new QSpinBox(this);
  UpDown1->setRange(1, kTileCount);
  // Two digits: the room beside it is the strength list's, whose texts
  // differ in length from language to language.
  UpDown1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  texture->addWidget(UpDown1);
  connect(UpDown1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
    rt::Form4.CheckBox3.Checked = true;
    SelectTextureTile(v - 1);
    SyncFromState();
    AddToTimer1(500, 1500);
  });
  UpDown1->setValue(1);
  TextureList = new QComboBox(this);
  // As wide as the longest strength in the language in use.
  TextureList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const auto& item : rt::Form4.TextureList.Items) TextureList->addItem(QString::fromStdString(item));
  TextureList->setCurrentIndex(std::max(0, rt::Form4.TextureList.ItemIndex));
  texture->addWidget(TextureList);
  connect(TextureList, qOverload<int>(&QComboBox::activated), this, [this](int row) { TextureListClick(row); });
  option(CheckBox4, Button3, rt::Form4.CheckBox4);
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

  PageColour = new QPushButton("Page colour...", this);
  left->addWidget(PageColour);
  connect(PageColour, &QPushButton::clicked, this, [this] { Preview.Hooks.OpenColourDialog(); AddToTimer1(200, 700); });

  EraseBk = new QCheckBox("Erase Background", this);
  left->addWidget(EraseBk);
  Bind(new CheckBinding(EraseBk, rt::Form4.EraseBkCheckBox));

  // The commands stand at the foot of the column, below the room the
  // drop-down list needs.
  left->addStretch();
  SpeedButton1 = new QPushButton("       Draw!", this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setMinimumSize(122, kDrawButtonHeight);
  SpeedButton1->setStyleSheet(QString("min-height: %1px; font-weight: bold;").arg(kDrawButtonHeight - 10));
  SpeedButton1->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
  left->addWidget(SpeedButton1);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  SpeedButton1->installEventFilter(this);
  Button4 = new QPushButton("Manual brush", this);
  Button4->setObjectName("Button4");
  // The script button beside it, at the foot of the column.
  auto* brushRow = new QHBoxLayout;
  left->addLayout(brushRow);
  brushRow->addWidget(Button4, 0, Qt::AlignLeft);
  connect(Button4, &QPushButton::clicked, this, [] { RetouchButtonClick(); });
  Image10 = new QToolButton(this);
  Image10->setObjectName("Image10");
  Image10->setFixedSize(kScriptButtonSide, kScriptButtonSide);
  Image10->setAutoRaise(true);
  Image10->setIcon(QIcon(ScriptButtonPicture(palette().color(QPalette::WindowText))));
  Image10->setIconSize(QSize(kScriptButtonSide - 4, kScriptButtonSide - 4));
  Image10->setToolTip("Script");
  Image10->setCursor(Qt::PointingHandCursor);
  brushRow->addWidget(Image10, 0, Qt::AlignLeft | Qt::AlignVCenter);
  brushRow->addStretch();
  connect(Image10, &QToolButton::clicked, this, [this] { Image10Click(); });

  // The product's home page, under the web site's host name.
  Label3 = new QLabel(QString::fromLatin1(kWebSiteHost), this);
  Label3->setObjectName("Label3");
  Label3->setToolTip("Go to Quillography homepage");
  Label3->setCursor(Qt::PointingHandCursor);
  left->addWidget(Label3, 0, Qt::AlignLeft);

  auto* right = new QVBoxLayout;
  root->addLayout(right);
  auto* previewRow = new QHBoxLayout;
  right->addLayout(previewRow);
  Image2 = new QLabel(this);
  Image2->setFixedSize(kPreviewSide, kPreviewSide);
  Image2->setCursor(Qt::OpenHandCursor);
  Image2->installEventFilter(this);
  previewRow->addWidget(Image2);
  // The style's inner shadow lies over the preview and lets the mouse
  // through to it.
  InnerShadow = new QLabel(Image2);
  InnerShadow->setGeometry(0, 0, kPreviewSide, kPreviewSide);
  InnerShadow->setAttribute(Qt::WA_TransparentForMouseEvents);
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
  BuildUserCommands(right);
  right->addStretch();
  // The collapse button in the window's bottom-right corner.
  auto* collapse = new QToolButton(this);
  collapse->setObjectName("Image7");
  collapse->setIcon(CollapseGlyph());
  collapse->setIconSize(QSize(kCornerButtonSide, kCornerButtonSide));
  collapse->setFixedSize(kCornerButtonSide, kCornerButtonSide);
  collapse->setAutoRaise(true);
  collapse->setCursor(Qt::PointingHandCursor);
  collapse->setToolTip("Collapse");
  right->addWidget(collapse, 0, Qt::AlignRight | Qt::AlignBottom);
  connect(collapse, &QToolButton::clicked, this, [this] { Image7Click(); });
  setMouseTracking(true);

  Image8 = new QLabel(this);
  Image8->setScaledContents(true);
  Image8->installEventFilter(this);
  Image8->hide();
}

void TForm4::BuildMenuBar() {
  auto* bar = new QMenuBar(this);
  MainMenu1 = bar;
  bar->setObjectName("MainMenu1");
  layout()->setMenuBar(bar);
  const auto item = [&](const char* name, const char* text, std::function<void()> command) {
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    if (command) connect(a, &QAction::triggered, this, std::move(command));
    return a;
  };
  item("Loadparameters1", "Load parameters", [this] { Loadparameters1Click(); });
  item("Saveparameters1", "Save parameters", [this] { Saveparameters1Click(); });
  item("Resetparameters1", "Reset parameters", [this] { Resetparameters1Click(Params); });
  item("N1", "%", nullptr)->setVisible(false);
}

int TForm4::MinimumWindowHeight() const {
  // The client area below the menu bar keeps the room the effect list needs.
  return kClientHeight + (MainMenu1 ? MainMenu1->sizeHint().height() : 0);
}

void TForm4::Label3Click() {
  OpenInBrowser(WebSiteAddress("/"));
  close();
}

void TForm4::FillList() {
  ListBox1->clear();
  for (int row = 0; row < kListRowCount; ++row) {
    auto* item = new QListWidgetItem(RowDisplayText(row), ListBox1);
    if (IsCategoryRow(row)) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
      item->setFlags(Qt::ItemIsEnabled);
    }
  }
}

QString TForm4::RowDisplayText(int row) const {
  const QString t = QString::fromStdString(Params.RowTexts[static_cast<size_t>(row)]);
  return IsCategoryRow(row) ? t : "     >  " + t;
}

void TForm4::ApplyTexts(const TextTable& Memo) {
  ApplySliderCaptions(Memo, Params.ParamLabels);
  Label10->setText(Memo.Line(75));
  CheckBox2->setText(Memo.Line(76));
  CheckBox1->setText(Memo.Line(78));
  CheckBox4->setText(Memo.Line(79));
  PageColour->setText(Memo.Line(kPageColourLine));
  CheckBox3->setText(TextureNumber < 0 ? Messages().TextureText : TextureCaption(TextureNumber));
  SpeedButton1->setText(DrawButtonText(Memo));
  for (int row = 0; row < kListRowCount; ++row) {
    Params.RowTexts[static_cast<size_t>(row)] = EffectListRowText(Memo, row).toStdString();
    if (QListWidgetItem* item = ListBox1->item(row)) item->setText(RowDisplayText(row));
  }
  OpenDialogFilter = SaveDialogFilter = Memo.Line(114);
  for (int i = 0; i < kStrengthRows; ++i) {
    const QString strength = Memo.Line(108 + i);
    rt::Form4.TextureList.Items[static_cast<size_t>(i)] = strength.toStdString();
    if (i < TextureList->count()) TextureList->setItemText(i, strength);
  }
  // Controls reached by name, as they come with the window's features: the
  // parameter menu, the brush buttons, hints.
  struct Named {
    const char* name;
    int line;
    bool hint;
  };
  static const Named kNamed[] = {
      {"Loadparameters1", 111, false}, {"Saveparameters1", 112, false}, {"Resetparameters1", 113, false},
      {"spSkinButton1", 176, false},   {"spSkinButton2", 177, false},   {"Button6", 176, false},
      {"Button7", 177, false},         {"Button4", 203, false},         {"Image10", 208, true},
      {"Label3", 41, true},
  };
  for (const Named& n : kNamed) {
    const QString name = QString::fromLatin1(n.name);
    if (auto* a = findChild<QAction*>(name)) a->setText(Memo.Line(n.line));
    if (auto* b = findChild<QAbstractButton*>(name)) b->setText(Memo.Line(n.line));
    if (auto* w = findChild<QWidget*>(name); w && n.hint) w->setToolTip(Memo.Line(n.line));
  }
  // The chosen effect's captions come back from the new table, and its
  // name from its row.
  Edit1Change(Params);
  if (Params.ListItemIndex >= 0) Params.Edit1 = Params.RowTexts[static_cast<size_t>(Params.ListItemIndex)];
  ShowModel();
}

void TForm4::ShowModel() {
  if (!Edit1) return;
  Edit1->setText(QString::fromStdString(Params.Edit1));
  Edit1->setCursorPosition(0);  // the name from its start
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
  ShowMaxButton();
  SyncFromState();
}

void TForm4::ShowMaxButton() {
  const int beside = Params.Image4Visible ? Params.Extras.Image4BesideSlot : -1;
  for (int s = 0; s < rt::kSlotCount; ++s) {
    if (s == beside)
      Values[s]->setCursor(Qt::PointingHandCursor);
    else
      Values[s]->unsetCursor();
  }
  if (beside < 0) {
    Image4->hide();
    return;
  }
  Grid->removeWidget(Image4);
  Grid->addWidget(Image4, 2 * beside, 2);
  Image4->show();
  // The button's row grows to its height now, so the value stands beside it.
  if (layout()) layout()->activate();
}

void TForm4::Bind(StateBinding* binding) {
  binding->setParent(this);
  bindings_.push_back(binding);
}

void TForm4::ShowStylePictures(const QImage& Arrow, const QImage& Shadow) {
  Image5->setPixmap(QPixmap::fromImage(Arrow));
  InnerShadow->setPixmap(QPixmap::fromImage(Shadow));
  InnerShadow->raise();
}

void TForm4::SyncFromState() {
  for (StateBinding* b : bindings_) b->SyncFromState();
  ShowUserCommands();
  // Only a preview that changed is shown again: this runs on every idle,
  // and a new picture each time would wake the loop for ever.
  if (Image2) {
    const QImage view = ViewOf(rt::Form4.Image2);
    if (!view.isNull() && view != shown_preview_) {
      shown_preview_ = view;
      Image2->setPixmap(QPixmap::fromImage(view));
    }
  }
}

void TForm4::AddToTimer1(int ms, int cap) { Timer1.SetInterval(std::min(Timer1.Interval() + ms, cap)); }

void TForm4::TextureListClick(int row) {
  const int r = std::clamp(row, 0, kStrengthRows - 1);
  rt::Form4.TextureList.ItemIndex = r;
  TextureStrength = r;
  if (TextureList && TextureList->currentIndex() != r) TextureList->setCurrentIndex(r);
  rt::Form4.CheckBox3.Checked = true;
  SyncFromState();
  AddToTimer1(100, 500);
}

void TForm4::SelectTextureTile(int tile) {
  TextureNumber = std::clamp(tile, 0, kTileCount - 1);
  if (CheckBox3) CheckBox3->setText(TextureCaption(TextureNumber));
  const Bitmap& sheet = Builtin(rt::Repository.Form4ImageList1);
  if (sheet.Width() >= kTileSide * kTilesPerRow && sheet.Height() >= 2 * kTileSide) {
    // The tile in use is a whole cell; the copy keeps its destination's size.
    Bitmap& paper = Builtin(rt::Form1.Image4);
    if (paper.Width() != kTileSide || paper.Height() != kTileSide) paper = Bitmap(kTileSide, kTileSide);
    CopySheetCell(sheet, paper, kTileSide, kTileSide, TextureNumber % kTilesPerRow,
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
  if (MainWindow) MainWindow->ArmRendering(kDrawDelayMs);
  hide();
  if (MainWindow) MainWindow->ActivateMainWindow();
}

QPoint TForm4::MainOrigin() const { return MainWindow ? MainWindow->FrameOrigin() : QPoint(0, 0); }

void TForm4::SetFrameless(bool frameless) {
  if (windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
  const bool shown = isVisible();
  restyling_ = true;
  setWindowFlag(Qt::FramelessWindowHint, frameless);
  if (shown) show();
  // The new window's frame reaches the widget with the platform's next
  // events; let them in before the window is placed.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  restyling_ = false;
}

void TForm4::AnimationStep(int d, double a, double c, int opacity) {
  const QPoint main = MainOrigin();
  const int side = kAnimSide * d;
  setFixedSize(side, side);
  move(main.x() + static_cast<int>(std::floor((d - kAnimFirst) * a)) + kDockLeft,
       main.y() + static_cast<int>(std::floor((d - kAnimFirst) * c)) + kDockTop);
  Image8->setGeometry(0, 0, side, side);
  SetOpacity(this, opacity);
  Image8->repaint();
}

void TForm4::Image7Click() {
  if (CollapsedToThumbnail()) return;
  CloseList();
  // The bounds to grow back to, and a picture of the whole window that
  // stands in for it while it shrinks.
  saved_bounds_ = QRect(frameGeometry().topLeft(), size());
  snapshot_ = grab().toImage();
  PanelCollapsed = true;
  // The thumbnail: the window's picture reduced to 80 x 80.
  Bitmap window = BitmapFromImage(snapshot_);
  Bitmap small(kThumbSide, kThumbSide);
  ResizeBilinearFloat(window, small);
  // No border; the picture covers every control.
  SetFrameless(true);
  Image8->setPixmap(QPixmap::fromImage(snapshot_));
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setVisible(w == Image8);
  Image8->raise();
  setMinimumSize(0, 0);
  // Shrinking towards the dock on the main window.
  const QPoint main = MainOrigin();
  const QPoint at = frameGeometry().topLeft();
  const double a = (at.x() - main.x() - kDockLeft) / static_cast<double>(kAnimSteps);
  const double c = (at.y() - main.y() - kDockTop) / static_cast<double>(kAnimSteps);
  for (int d = kAnimLast; d >= kAnimFirst; --d) AnimationStep(d, a, c, kCollapsedOpacity + (d - 45) / 2);
  // Docked: the thumbnail alone, at the dock.
  SetOpacity(this, kCollapsedOpacity);
  Image8->setPixmap(QPixmap::fromImage(ViewOf(small)));
  setFixedSize(kThumbSide, kThumbSide);
  Image8->setGeometry(0, 0, kThumbSide, kThumbSide);
  move(main.x() + kDockLeft, main.y() + kDockTop);
}

void TForm4::Image8MouseEnter() {
  if (!CollapsedToThumbnail()) return;
  // The window's picture again while it grows.
  Image8->setPixmap(QPixmap::fromImage(snapshot_));
  // Growing back from the dock to the saved place.
  const QPoint main = MainOrigin();
  const double b = (saved_bounds_.left() - main.x() - kDockLeft) / static_cast<double>(kAnimSteps);
  const double c = (saved_bounds_.top() - main.y() - kDockTop) / static_cast<double>(kAnimSteps);
  for (int e = kAnimFirst; e <= kAnimLast; ++e) AnimationStep(e, b, c, kCollapsedOpacity + (e + 45) / 2);
  // Border, controls, bounds and full opacity back.
  setUpdatesEnabled(false);
  SetFrameless(false);
  Image8->hide();
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w != Image8 && w != ListBox1 && w != Image4) w->show();
  }
  // The effect's own controls only, before the window takes its size back.
  ShowModel();
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setMinimumHeight(MinimumWindowHeight());
  const int w = saved_bounds_.width() < kTinyBound ? kRestoreWidth : saved_bounds_.width();
  const int h = saved_bounds_.height() < kTinyBound ? kRestoreHeight : saved_bounds_.height();
  resize(w, h);
  move(saved_bounds_.topLeft());
  setUpdatesEnabled(true);
  SetOpacity(this, 255);
  // The wish to be collapsed stays until the main window's command clears it.
}

bool TForm4::ListOpen() const { return ListBox1 && ListBox1->isVisible(); }

void TForm4::OpenList() {
  const QPoint below = Edit1->mapTo(this, QPoint(0, Edit1->height()));
  const int height = std::max(kListRowHeight, std::min(kListHeight, this->height() - below.y()));
  ListBox1->setGeometry(below.x(), below.y(), std::max(kListWidth, Edit1->width()), height);
  ListBox1->raise();
  ListBox1->show();
  Params.ListVisible = true;
  if (LoaderForm) LoaderForm->FormClose();
}

void TForm4::CloseList() {
  if (ListBox1) ListBox1->hide();
  Params.ListVisible = false;
  if (Form16) Form16->hide();
  // Hovering moves the highlight only: without a click the chosen row stays.
  const int r = Params.ListItemIndex;
  if (r >= 0 && r < kListRowCount && Params.RowTexts[static_cast<size_t>(r)] != Params.Edit1) {
    for (int row = 0; row < kListRowCount; ++row) {
      if (Params.RowTexts[static_cast<size_t>(row)] == Params.Edit1) {
        Params.ListItemIndex = row;
        break;
      }
    }
    ShowModel();
  }
}

void TForm4::Edit1Click() {
  if (Params.ListItemIndex < 0) return;
  if (ListOpen()) {
    CloseList();
    return;
  }
  if (Params.ListItemIndex == kMergeRow && PicturesDifferInSize()) Params.ListItemIndex = kNoEffectRow;
  StepToRow(Params, Params.ListItemIndex);
  OpenList();
  if (Form16 && Form16->ShowPreview) {
    PlaceThumbnail(QCursor::pos().y());
    Form16->show();
  }
}

void TForm4::PlaceThumbnail(int mouseY) {
  TForm16* popup = Form16;
  if (!popup || Params.ListItemIndex < 0) return;
  popup->KeyTarget = this;
  popup->move(frameGeometry().left() + ListBox1->x() + ListBox1->width() + kThumbnailGap,
              mouseY - popup->height() / 2);
  popup->ShowThumbnail(ThumbnailOfRow(Params.ListItemIndex));
}

void TForm4::ListBox1MouseMove(int row) {
  if (Params.ListItemIndex < 0 || row < 0 || row >= kListRowCount) return;
  if (IsCategoryRow(row) || (row == kMergeRow && PicturesDifferInSize())) return;
  if (row != Params.ListItemIndex) {
    Params.ListItemIndex = row;
    QSignalBlocker block(ListBox1);
    ListBox1->setCurrentRow(row);
    ListBox1->viewport()->update();
  }
  PlaceThumbnail(QCursor::pos().y());
}

void TForm4::ListBox1MouseLeave() { CloseList(); }

void TForm4::StepList(int key) {
  if (!ListOpen()) OpenList();
  int row = Params.ListItemIndex;
  const bool differ = PicturesDifferInSize();
  if (key == Qt::Key_Up && row > kEffectListFirstRow) {
    --row;
    if (row == kMergeRow && differ) row = kMergeRow - 1;
  } else if (key == Qt::Key_Down && row < kListRowCount - 1) {
    ++row;
    if (row == kMergeRow && differ) row = kNoEffectRow;
  }
  StepToRow(Params, row);
  ListBox1->viewport()->update();
  if (Form16 && Form16->isVisible()) PlaceThumbnail(QCursor::pos().y());
}

void TForm4::ShowSourceDetail() {
  ClampPreviewCorner();
  ShowPlainDetail(CropSourceDetail());
}

void TForm4::BringMainForward() {
  if (!MainWindow) return;
  MainWindow->BringMainWindowForward();
  ProcessMessages();
}

void TForm4::FitWidthToEffect() {
  if (Image8 && !Image8->isHidden()) return;  // collapsed: the thumbnail keeps its size
  resize(ClientWidthOfEffect(rt::Form4.EffectIndex), height());
}

void TForm4::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (event->spontaneous() || restyling_) return;
  rt::Form4.Visible = true;
  // The whole window stays on the screen.
  if (const QScreen* sc = screen()) {
    const int screenHeight = sc->geometry().height();
    if (frameGeometry().top() + kShowFitHeight > screenHeight)
      move(frameGeometry().left(), std::max(0, screenHeight - kShowFitHeight));
  }
  // The keyboard goes back to the main window first.
  BringMainForward();
  // The plain detail, unless the retouch brush works on the drawing.
  const bool preview = !rt::Form1.ManualBrushMode || rt::Form4.EffectIndex == 13;
  if (preview) ShowSourceDetail();
  // The window's own key handler takes the keys.
  setFocus();
  ProcessMessages();
  // An effect row that can be chosen.
  if (Params.ListItemIndex < 0) ListBox1Click(Params, kEffectListFirstRow);
  if (Params.ListItemIndex == kMergeRow && PicturesDifferInSize()) StepToRow(Params, kNoEffectRow);
  // The preview of the chosen effect follows shortly.
  if (preview) Timer1.SetInterval(kShowPreviewMs);
  ShowModel();
  // A shown window becomes the active one; where the window system does not
  // activate it, its set-up still runs, so it never stays see-through.
  if (FirstActivation) FormActivate();
}

void TForm4::FormActivate() {
  // The tile arrows and the strength list from the values in use, kept
  // within their ranges.
  {
    QSignalBlocker block(UpDown1);
    UpDown1->setValue((TextureNumber < 0 ? 0 : TextureNumber) + 1);
  }
  TextureNumber = UpDown1->value() - 1;
  TextureStrength = std::clamp(TextureStrength < 0 ? 0 : TextureStrength, 0, kStrengthRows - 1);
  rt::Form4.TextureList.ItemIndex = TextureStrength;
  {
    QSignalBlocker block(TextureList);
    TextureList->setCurrentIndex(TextureStrength);
  }
  // The texture option names the tile in use.
  CheckBox3->setText(TextureCaption(TextureNumber));
  // The first time: the tile, the detail across the source's middle, the
  // paper textures, and the window opaque.
  if (FirstActivation) {
    FirstActivation = false;
    SelectTextureTile(TextureNumber);
    const int sourceWidth = rt::Form1.Image1.Width();
    rt::Form4.PreviewLeft = sourceWidth <= kPreviewSide ? 0 : sourceWidth / 2 - kPreviewSide / 2;
    ShowSourceDetail();
    LoadPaperTextures();
    SetOpacity(this, kOpaque);
    SyncFromState();
  }
  // Then the window comes to the front.
  raise();
}

void TForm4::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous() || restyling_) return;
  rt::Form4.Visible = false;
  CloseList();
}

void TForm4::closeEvent(QCloseEvent* event) {
  // A rendering is running: ask it to stop and close a moment later (then
  // whether it has stopped or not).
  if (rt::Form1.Busy && !closing_now_) {
    rt::Form2.StopRequested = true;
    CloseDeferred = true;
    Timer2.SetInterval(kCloseDeferMs);
    event->ignore();
    return;
  }
  if (ScriptWindow && ScriptWindow->isVisible()) ScriptWindow->close();
  if (rt::Form4.PreviewBusyEffect == 22) rt::Form2.StopRequested = true;
  event->accept();
}

void TForm4::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The script window docks on the left side of this one while it is moved.
  if (ScriptWindow && isActiveWindow()) TheWindowEffects().DockOnLeftOf(*ScriptWindow, *this);
}

void TForm4::Image10Click() {
  if (MainWindow) MainWindow->DrawingParametersCommand();
  if (!ScriptWindow) return;
  TheWindowEffects().ShowTopMostNoActivate(*ScriptWindow);
  TheWindowEffects().DockOnLeftOf(*ScriptWindow, *this);
}

void TForm4::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !restyling_) FormActivate();
}

int TForm4::IndexOf(const std::array<QLabel*, rt::kSlotCount>& labels, const QObject* widget) {
  for (int s = 0; s < rt::kSlotCount; ++s)
    if (widget == labels[static_cast<size_t>(s)]) return s;
  return -1;
}

int TForm4::SlotOfSlider(const QObject* widget) const {
  for (int s = 0; s < rt::kSlotCount; ++s)
    if (widget == Sliders[static_cast<size_t>(s)]) return s;
  return -1;
}

void TForm4::TrackBarEnter(int slot) {
  Params.ActiveSlot = slot;
  setFocus();
}

bool TForm4::FormKeyDown(int key) {
  bool used = false;
  if (key == Qt::Key_Right || key == Qt::Key_Left) {
    rt::TrackBar& active = rt::Form4.SliderOfSlot(Params.ActiveSlot);
    active.SetPosition(active.Position() + (key == Qt::Key_Right ? 1 : -1));
    SyncFromState();
    used = true;
  }
  if (key == Qt::Key_Space) {
    if (MainWindow) MainWindow->SplitToMiddle();
    used = true;
  }
  if (key == Qt::Key_Insert && !rt::Form1.Busy) {
    CloseList();
    if (MainWindow) MainWindow->SwitchStyle(NextSkinOnInsert(TheStyleChecks()));
    ListBox1->viewport()->update();
    used = true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !rt::Form1.Busy) {
    Button6Click();
    used = true;
  }
  if (key == Qt::Key_Escape) {
    if (ListOpen()) CloseList();
    used = true;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    StepList(key);
    used = true;
  }
  return used;
}

void TForm4::keyPressEvent(QKeyEvent* event) {
  if (IsDrawKey(event)) {
    SpeedButton1Click();
    return;
  }
  if (!FormKeyDown(event->key())) QWidget::keyPressEvent(event);
}

void TForm4::mouseMoveEvent(QMouseEvent* event) {
  if (ListOpen()) CloseList();
  QWidget::mouseMoveEvent(event);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  // The window sees its controls' keys first; the arrows never move the
  // focus between controls.
  if (event->type() == QEvent::KeyPress && watched != this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsDrawKey(key)) {
      SpeedButton1Click();
      return true;
    }
    if (FormKeyDown(key->key())) return true;
  }
  // The captions: a click makes their slider the one the arrows move, a
  // double-click brings back its factory value. The values of slots 1 and
  // 2 are the MAX shortcuts of the effects that have one.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    const bool twice = event->type() == QEvent::MouseButtonDblClick;
    if (const int caption = IndexOf(Captions, watched); caption >= 0) {
      if (twice)
        CaptionLabelDblClick(Params, caption);
      else
        CaptionLabelClick(Params, caption);
      return true;
    }
    const int value = IndexOf(Values, watched);
    if (value == 1 || value == 2) {
      if (value == 1)
        Label6Click(Params);
      else
        Label7Click(Params);
      return true;
    }
  }
  const int slot = SlotOfSlider(watched);
  if (slot >= 0 && event->type() == QEvent::FocusIn) {
    TrackBarEnter(slot);
    return false;
  }
  // The mouse released on a slider leaves the keys with the window.
  if (slot >= 0 && event->type() == QEvent::MouseButtonRelease) setFocus();
  if (ListBox1 && watched == ListBox1->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      ListBox1MouseMove(ListBox1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
    } else if (event->type() == QEvent::Leave) {
      ListBox1MouseLeave();
    }
    return false;
  }
  // Draw! starts on the release of any mouse button over it (the left one
  // through the button's own click).
  if (watched == SpeedButton1 && event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton && SpeedButton1->rect().contains(me->position().toPoint())) {
      SpeedButton1Click();
      return true;
    }
    return false;
  }
  if ((watched == Edit1 || watched == Image5) && event->type() == QEvent::MouseButtonPress) {
    Edit1Click();
    return true;
  }
  if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
    Label3Click();
    return true;
  }
  if (watched == Image8 && event->type() == QEvent::Enter) {
    Image8MouseEnter();
    return false;
  }
  const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                     event->type() == QEvent::MouseButtonRelease;
  if (watched == Image2 && mouse) {
    // Only a mouse event is one: the preview gets paint and other events too.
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

void TForm4::Button2Click() {
  rt::Form4.CheckBox1.Checked = true;
  SyncFromState();
  if (!Form5) return;
  hide();
  Form5->raise();
  Form5->exec();
  show();
}

void TForm4::Button3Click() {
  rt::Form4.CheckBox4.Checked = true;
  SyncFromState();
  if (!Form9) return;
  if (rt::Form2.Visible) {
    hide();
    Form9->raise();
    Form9->exec();
    show();
    return;
  }
  Form9->show();
  Form9->raise();
}

}  // namespace quill::app
