#pragma once

#include <QWidget>

// Base of every settings page: copies the configuration into its controls, copies its controls
// back into the configuration, and names itself for the tab that shows it. Pages embedded outside
// the dialog keep apply-on-change on, so an edit reaches the configuration at once.
class ConfigPageBase : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigPageBase(QWidget *parent = nullptr);

    virtual QString name() const = 0;
    virtual void applyFromUi() = 0;
    // Why the controls cannot be applied as they are (a filter graph that does not parse...);
    // empty when they can.
    virtual QString inputProblem() const;

    void applyOnUiChange(bool enabled);
    bool applyOnUiChange() const;

public Q_SLOTS:
    virtual void applyToUi() = 0;
    void apply();
    void cancel();
    void reset();

private:
    bool m_applyOnUiChange = true;
};
