/*
 * Lays out a grid of player settings and moves their values to and from the Config singleton. The
 * constructor builds the rows and fixes the ranges and list entries; applyToUi then loads the
 * stored values, and applyFromUi writes the shown ones back in one chain of setters. No control is
 * connected to a slot here, so an edit stays in its widget until applyFromUi runs. List choices
 * are found again by item data or by text, so the entries and the stored spellings have to stay in
 * step.
 */
#include "MiscPage.h"

#include "Config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

// The controls are created without a parent. The grid installed on the page takes them over as
// they are added, directly or through a nested row layout, so the page deletes them.
MiscPage::MiscPage()
    : m_preview(new QCheckBox(tr("Preview"))),
      m_previewWidth(new QSpinBox),
      m_previewHeight(new QSpinBox),
      m_fps(new QDoubleSpinBox),
      m_notifyInterval(new QSpinBox),
      m_bufferFrames(new QSpinBox),
      m_timeout(new QDoubleSpinBox),
      m_abortOnTimeout(new QCheckBox(tr("Abort"))),
      m_openGLType(new QComboBox),
      m_angle(new QComboBox),
      m_egl(new QCheckBox),
      m_logLevel(new QComboBox),
      m_language(new QComboBox),
      m_resume(new QCheckBox(tr("Resume playback where it stopped")))
{
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    grid->addWidget(m_preview, 0, 0);

    grid->addWidget(new QLabel(QStringLiteral("%1 %2: ").arg(tr("Preview"), tr("size"))), 1, 0);
    // A stored size outside these limits is clamped when applyToUi sets it: a width of 0 shows as
    // 1, and applyFromUi then writes 1 back.
    m_previewWidth->setRange(1, 1920);
    m_previewHeight->setRange(1, 1080);
    auto *size = new QHBoxLayout;
    size->addWidget(m_previewWidth);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(m_previewHeight);
    grid->addLayout(size, 1, 1);

    grid->addWidget(new QLabel(tr("Force fps")), 2, 0);
    // The default lower limit is 0, so the upper one, 99.99 by default, is mirrored to let
    // negative rates be entered.
    m_fps->setMinimum(-m_fps->maximum());
    m_fps->setToolTip(QStringLiteral("<= 0: ") + tr("Ignore"));
    grid->addWidget(m_fps, 2, 1);

    // The engine's own notification interval is used: the control would mean nothing.
    auto *notifyLabel = new QLabel(tr("Progress update interval") + QStringLiteral("(ms)"));
    m_notifyInterval->setEnabled(false);
    grid->addWidget(notifyLabel, 3, 0);
    grid->addWidget(m_notifyInterval, 3, 1);
    // Being in the grid gives both widgets an owner, and an explicit hide() keeps them hidden when
    // the page is shown.
    notifyLabel->hide();
    m_notifyInterval->hide();

    grid->addWidget(new QLabel(tr("Buffer frames")), 4, 0);
    // A spin box starts at 0 by default, so -1 needs an explicit range.
    m_bufferFrames->setRange(-1, 32767);
    m_bufferFrames->setToolTip(QStringLiteral("-1: auto"));
    grid->addWidget(m_bufferFrames, 4, 1);

    grid->addWidget(new QLabel(QStringLiteral("%1(%2)").arg(tr("Timeout"), tr("s"))), 5, 0);
    m_timeout->setDecimals(3);
    m_timeout->setSingleStep(1);
    // A step of 1 down from 0 would reach -1 and is clamped to -0.5, which still falls in the
    // range the tool tip gives as never.
    m_timeout->setMinimum(-0.5);
    m_timeout->setToolTip(QStringLiteral("<=0: never"));
    auto *timeout = new QHBoxLayout;
    timeout->addWidget(m_timeout);
    timeout->addWidget(m_abortOnTimeout);
    grid->addLayout(timeout, 5, 1);

    grid->addWidget(new QLabel(tr("OpenGL type")), 6, 0);
    const QStringList types = {QStringLiteral("Auto"), QStringLiteral("Desktop"),
                               QStringLiteral("OpenGLES"), QStringLiteral("Software")};
    // The item data is the number applyFromUi casts to Config::OpenGLType, so the list order fixes
    // what is stored: Desktop is 1, Software is 3. Reordering the names would change the meaning
    // of stored values.
    for (int i = 0; i < types.size(); ++i)
        m_openGLType->addItem(types.at(i), i);
    m_openGLType->setToolTip(tr("RESTART REQUIRED") + QStringLiteral("\n")
                             + tr("OpenGLES is Used by DXVA Zero Copy"));
    grid->addWidget(m_openGLType, 6, 1);
    m_angle->addItems({QStringLiteral("D3D9"), QStringLiteral("D3D11"), QStringLiteral("AUTO"),
                       QStringLiteral("WARP")});
    m_angle->setToolTip(tr("D3D9 has performance if ZeroCopy is disabled or for software decoders")
                        + QStringLiteral("\n") + tr("RESTART REQUIRED"));
    m_angle->setEnabled(false);
    grid->addWidget(m_angle, 6, 2);

    auto *eglLabel = new QLabel(QStringLiteral("EGL"));
    m_egl->setToolTip(tr("Currently only works for Qt>=5.5 XCB build"));
    m_egl->setEnabled(false);
    grid->addWidget(eglLabel, 7, 0);
    grid->addWidget(m_egl, 7, 1);
#ifndef Q_OS_WIN
    // ANGLE and the EGL switch exist on Windows builds only.
    m_angle->hide();
    eglLabel->hide();
    m_egl->hide();
#endif

    grid->addWidget(new QLabel(QStringLiteral("Log")), 8, 0);
    m_logLevel->addItems({QStringLiteral("off"), QStringLiteral("warning"), QStringLiteral("debug"),
                          QStringLiteral("all")});
    grid->addWidget(m_logLevel, 8, 1);

    grid->addWidget(new QLabel(tr("Language")), 9, 0);
    // The label may be translated, so the locale code travels as item data. This entry must stay
    // first, because selectLanguage falls back to index 0 for it.
    m_language->addItem(tr("System"), QStringLiteral("system"));
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en_US"));
    m_language->addItem(QStringLiteral("简体中文"), QStringLiteral("zh_CN"));
    m_language->setToolTip(tr("RESTART REQUIRED"));
    grid->addWidget(m_language, 9, 1);

    grid->addWidget(m_resume, 10, 0, 1, 2);
}

// Selects the entry whose data equals the language, adding one where none exists. On a fresh page
// "fr_FR" is appended at index 3; loading it again finds that entry, so no duplicate arises.
void MiscPage::selectLanguage(const QString &language)
{
    int index = m_language->findData(language);
    // findData compares strings case-sensitively, so a stored "System" misses the "system" entry
    // and is caught here.
    if (index < 0 && language.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        index = 0;
    if (index < 0) {
        // A locale set in the file by hand stays selectable.
        m_language->addItem(language, language);
        index = m_language->count() - 1;
    }
    m_language->setCurrentIndex(index);
}

QString MiscPage::name() const
{
    return tr("Misc");
}

void MiscPage::applyToUi()
{
    const Config &config = Config::instance();
    m_preview->setChecked(config.previewEnabled());
    m_previewWidth->setValue(config.previewWidth());
    m_previewHeight->setValue(config.previewHeight());
    m_openGLType->setCurrentIndex(m_openGLType->findData(int(config.openGLType())));
    // The entries are upper case while applyFromUi stores lower case; without the conversion
    // "d3d11" would not match "D3D11".
    m_angle->setCurrentIndex(m_angle->findText(config.getANGLEPlatform().toUpper()));
    m_egl->setChecked(config.isEGL());
    m_fps->setValue(config.forceFrameRate());
    m_bufferFrames->setValue(config.bufferValue());
    m_timeout->setValue(config.timeout());
    m_abortOnTimeout->setChecked(config.abortOnTimeout());
    m_logLevel->setCurrentIndex(m_logLevel->findText(config.logLevel().toLower()));
    selectLanguage(config.language());
    m_resume->setChecked(config.resumePlayback());
}

void MiscPage::applyFromUi()
{
    // Disabled controls are written too, so the stored values stay what the page shows.
    Config::instance()
        .setPreviewEnabled(m_preview->isChecked())
        .setPreviewWidth(m_previewWidth->value())
        .setPreviewHeight(m_previewHeight->value())
        .setOpenGLType(Config::OpenGLType(m_openGLType->currentData().toInt()))
        .setANGLEPlatform(m_angle->currentText().toLower())
        .setEGL(m_egl->isChecked())
        .setForceFrameRate(m_fps->value())
        .setBufferValue(m_bufferFrames->value())
        .setTimeout(m_timeout->value())
        .setAbortOnTimeout(m_abortOnTimeout->isChecked())
        .setLogLevel(m_logLevel->currentText().toLower())
        .setLanguage(m_language->currentData().toString())
        .setResumePlayback(m_resume->isChecked());
}
