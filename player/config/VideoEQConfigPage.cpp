/*
 * Offers a choice of equalizer engine and four sliders for the picture, and reports changes
 * through signals. The combo box and m_engines run in parallel: a combo index is used directly as
 * an index into the list, so both must be changed together. A user's choice arrives through
 * onEngineChangedByUI, while setEngine changes the engine from code; both end in engineChanged().
 */
#include "VideoEQConfigPage.h"

#include "Slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

namespace {

QString engineText(VideoEQConfigPage::Engine engine)
{
    switch (engine) {
    case VideoEQConfigPage::SWScale:
        return QStringLiteral("libswscale");
    case VideoEQConfigPage::GLSL:
        return QStringLiteral("GLSL");
    case VideoEQConfigPage::XV:
        return QStringLiteral("XV");
    }
    // setEngines takes an empty text as the sign to leave a value out.
    return QString();
}

} // namespace

VideoEQConfigPage::VideoEQConfigPage(QWidget *parent)
    : QWidget(parent), m_engines{SWScale}, m_engineBox(new QComboBox)
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Engine")), 0, 0);
    grid->addWidget(m_engineBox, 0, 1);
    m_engineBox->addItem(engineText(SWScale));

    m_brightness = addSlider(1, tr("Brightness"));
    m_contrast = addSlider(2, tr("Constrast"));
    m_hue = addSlider(3, tr("Hue"));
    m_saturation = addSlider(4, tr("Saturation"));
    connect(m_brightness, &Slider::valueChanged, this, &VideoEQConfigPage::brightnessChanged);
    connect(m_contrast, &Slider::valueChanged, this, &VideoEQConfigPage::contrastChanged);
    connect(m_hue, &Slider::valueChanged, this, &VideoEQConfigPage::hueChanegd);
    connect(m_saturation, &Slider::valueChanged, this, &VideoEQConfigPage::saturationChanged);

    m_global = new QCheckBox(tr("Global"));
    m_global->setChecked(false);
    m_global->setEnabled(false);
    connect(m_global, &QCheckBox::toggled, this, &VideoEQConfigPage::onGlobalSet);
    grid->addWidget(m_global, 5, 0, Qt::AlignLeft);
    m_reset = new QPushButton(tr("Reset"));
    connect(m_reset, &QPushButton::clicked, this, &VideoEQConfigPage::onReset);
    grid->addWidget(m_reset, 5, 1, Qt::AlignRight);

    // Connected after the first entry was added, because adding to an empty combo box selects that
    // entry and would already run the slot.
    connect(m_engineBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VideoEQConfigPage::onEngineChangedByUI);
}

Slider *VideoEQConfigPage::addSlider(int row, const QString &label)
{
    auto *slider = new Slider;
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(-100, 100);
    slider->setTickInterval(2);
    slider->setValue(0);
    // The cast relies on the constructor having installed its QGridLayout before the first call.
    auto *grid = static_cast<QGridLayout *>(layout());
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(slider, row, 1);
    return slider;
}

// Replaces the choices, sorted by enum value. Clearing the box reports index -1, which
// onEngineChangedByUI ignores.
void VideoEQConfigPage::setEngines(const QVector<Engine> &engines)
{
    m_engineBox->clear();
    // Only engines with a combo entry are kept, so combo indexes and list indexes agree.
    QVector<Engine> sorted;
    for (Engine engine : engines) {
        if (!engineText(engine).isEmpty())
            sorted.append(engine);
    }
    std::sort(sorted.begin(), sorted.end());
    // The list must be in place before the box is refilled: the first addItem selects index 0, and
    // onEngineChangedByUI then takes the engine from this list and emits engineChanged().
    m_engines = sorted;
    for (Engine engine : qAsConst(sorted))
        m_engineBox->addItem(engineText(engine));
}

QVector<VideoEQConfigPage::Engine> VideoEQConfigPage::engines() const
{
    return m_engines;
}

void VideoEQConfigPage::setEngine(Engine engine)
{
    if (engine == m_engine)
        return;
    m_engine = engine;
    if (!m_engines.isEmpty()) {
        // The selection follows the engine here; only a user's choice goes through the combo.
        const QSignalBlocker blocker(m_engineBox);
        // An engine missing from the list gives index -1, which clears the selection while
        // m_engine keeps the value. Without the blocker the slot would emit engineChanged() a
        // second time.
        m_engineBox->setCurrentIndex(m_engines.indexOf(engine));
    }
    Q_EMIT engineChanged();
}

VideoEQConfigPage::Engine VideoEQConfigPage::engine() const
{
    return m_engine;
}

// Maps the slider range of -100 to 100 onto -1.0 to 1.0, so 25 gives 0.25. The divisor is a
// floating-point number because integer division would cut that to 0.
qreal VideoEQConfigPage::brightness() const
{
    return m_brightness->value() / 100.0;
}

qreal VideoEQConfigPage::contrast() const
{
    return m_contrast->value() / 100.0;
}

qreal VideoEQConfigPage::hue() const
{
    return m_hue->value() / 100.0;
}

qreal VideoEQConfigPage::saturation() const
{
    return m_saturation->value() / 100.0;
}

void VideoEQConfigPage::onGlobalSet(bool global)
{
    Q_UNUSED(global);
}

// Going through the sliders lets their valueChanged signals pass the reset on.
void VideoEQConfigPage::onReset()
{
    for (Slider *slider : {m_brightness, m_contrast, m_hue, m_saturation})
        slider->setValue(0);
}

void VideoEQConfigPage::onEngineChangedByUI()
{
    const int index = m_engineBox->currentIndex();
    if (index < 0 || index >= m_engines.size())
        return;
    m_engine = m_engines.at(index);
    Q_EMIT engineChanged();
}
