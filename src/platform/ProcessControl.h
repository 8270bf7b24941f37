#pragma once

// The end of the process, asked for by the fatal load and by the outro.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    virtual void endProcess() = 0;
    virtual bool hasEnded() const = 0;
};

// Leaves the event loop with code 0 and hides every window at once.
class QtProcessControl : public ProcessControl {
public:
    void endProcess() override;
    bool hasEnded() const override { return m_ended; }

private:
    bool m_ended = false;
};
