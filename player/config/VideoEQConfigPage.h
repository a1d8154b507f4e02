#pragma once

#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class Slider;

// The colour adjustment panel of the "Color space" menu: the engine that applies it and the
// brightness, contrast, hue and saturation sliders, each from -100 to 100.
class VideoEQConfigPage : public QWidget
{
    Q_OBJECT

public:
    // A fixed underlying type: lists may carry values that have no engine (setEngines drops them).
    enum Engine : int { SWScale = 0, GLSL = 1, XV = 2 };
    Q_ENUM(Engine)

    explicit VideoEQConfigPage(QWidget *parent = nullptr);

    // The engines the current renderer offers; the combo box lists them in ascending order.
    void setEngines(const QVector<Engine> &engines);
    QVector<Engine> engines() const;
    void setEngine(Engine engine);
    Engine engine() const;

    // The slider values scaled to -1.0 .. 1.0.
    qreal brightness() const;
    qreal contrast() const;
    qreal hue() const;
    qreal saturation() const;

Q_SIGNALS:
    void engineChanged();
    void brightnessChanged(int value);
    void contrastChanged(int value);
    void hueChanegd(int value);
    void saturationChanged(int value);

public Q_SLOTS:
    void onGlobalSet(bool global);
    void onReset();
    void onEngineChangedByUI();

private:
    Slider *addSlider(int row, const QString &label);

    Engine m_engine = SWScale;
    QVector<Engine> m_engines;
    QComboBox *m_engineBox;
    Slider *m_brightness = nullptr;
    Slider *m_contrast = nullptr;
    Slider *m_hue = nullptr;
    Slider *m_saturation = nullptr;
    QCheckBox *m_global = nullptr;
    QPushButton *m_reset = nullptr;
};
