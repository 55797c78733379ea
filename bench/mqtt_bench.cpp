// Our MQTT client beside libmosquitto on one loopback mosquitto, TLS on:
// QoS 0 and QoS 1 publish throughput, and the round trip of a QoS 0 message
// to the client's own subscription (median and 99th percentile).
//
//   build/bench/mqtt_bench [MESSAGES]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chat/mqtt/mqtt_client.h"
#include "platform/testing/libmosquitto_client.h"
#include "platform/testing/mosquitto_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts events from another thread and waits (bounded) for a number.
class Counter {
 public:
  void Add() {
    {
      // The count changes under the mutex, so a waiter cannot check the old value and then sleep
      // through the notification. Notifying after the unlock lets the woken thread take the mutex
      // at once.
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  // A wait that times out ends the bench: a figure after a lost message
  // would be a failure printed as a result.
  bool WaitFor(long count) {
    std::unique_lock lock(mutex_);
    // The test is "at least", on a total that is never reset, so a wait whose events have already
    // come returns immediately. The 60 seconds cover the whole wait, not each event.
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= count; })) {
      std::fprintf(stderr, "mqtt_bench: waited 60 s for %ld events, saw %ld\n", count, count_);
      std::exit(1);
    }
    return true;
  }
  long Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long count_ = 0;
};

// What each client must offer the measurements.
struct Subject {
  virtual ~Subject() = default;
  virtual void Publish(const std::string& topic, const std::string& payload, int qos) = 0;
  virtual void Subscribe(const std::string& topic) = 0;
  // Both counters run on over all rounds. A measurement reads the count first and waits for that
  // value plus what it expects.
  Counter published;  // QoS 1 acknowledgements
  Counter arrived;
};

struct Ours final : Subject {
  Ours(const cv::testing::MosquittoFixture& broker, const std::string& id) {
    using namespace cv::mqtt;
    client = std::make_unique<Mqtt>("", id, broker.Settings().user, broker.Settings().password, nullptr);
    Counter connected;
    // The handlers are registered before InitClient, so no event of the new connection can come
    // before there is something to count it.
    client->AddConnected([&](const void*, const MqttConnackEventArgs&) { connected.Add(); });
    client->AddPublished([this](const void*, const CompleteArgs&) { published.Add(); });
    client->AddSubscribed([this](const void*, const CompleteArgs&) { subscribed.Add(); });
    client->AddPublishArrived([this](const void*, const PublishArrivedArgs&) {
      arrived.Add();
      return true;
    });
    client->InitClient("127.0.0.1", broker.Port(), true, broker.CaFile(), nullptr);
    if (!connected.WaitFor(1)) {
      std::fprintf(stderr, "our client did not connect\n");
      std::exit(1);
    }
  }
  void Publish(const std::string& topic, const std::string& payload, int qos) override {
    client->Publish(topic, payload, static_cast<cv::mqtt::QoS>(qos), false);
  }
  void Subscribe(const std::string& topic) override {
    // The count is read before the request goes out; read afterwards, it might already include the
    // acknowledgement, and the wait would then be for one that never comes.
    long before = subscribed.Count();
    client->Subscribe(topic, cv::mqtt::QoS::BestEfforts);
    subscribed.WaitFor(before + 1);
  }
  Counter subscribed;
  // Declared last so that it is destroyed first: its handlers add to the counters above and in the
  // base, which must outlive it.
  std::unique_ptr<cv::mqtt::Mqtt> client;
};

struct Theirs final : Subject {
  Theirs(const cv::testing::MosquittoFixture& broker, const std::string& id)
      : client(id, broker.Settings().user, broker.Settings().password) {
    // As with the other client, the handlers are in place before Connect.
    client.OnPublished([this](int) { published.Add(); });
    client.OnMessage([this](const std::string&, const std::string&) { arrived.Add(); });
    std::string error;
    if (!client.Connect("127.0.0.1", broker.Port(), broker.CaFile(), &error)) {
      std::fprintf(stderr, "libmosquitto did not connect: %s\n", error.c_str());
      std::exit(1);
    }
  }
  void Publish(const std::string& topic, const std::string& payload, int qos) override {
    // libmosquitto refuses while its queue is full; a client that stays
    // refusing has lost its connection.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Retries without sleeping, so time spent on a full queue counts towards the throughput. The
    // deadline starts afresh with each message.
    while (client.Publish(topic, payload, qos) < 0) {
      if (Clock::now() > deadline) {
        std::fprintf(stderr, "mqtt_bench: libmosquitto refused to publish for 60 s\n");
        std::exit(1);
      }
    }
  }
  void Subscribe(const std::string& topic) override { client.Subscribe(topic, 0); }
  cv::testing::LibMosquittoClient client;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// QoS 0: until the broker has taken them all, shown by the PUBACK of a QoS 1
// message sent after them.
double Qos0Throughput(Subject& s, long messages, const std::string& payload) {
  // Acknowledgements from earlier rounds are already in the count, hence a baseline instead of
  // waiting for 1.
  long acked = s.published.Count();
  auto start = Clock::now();
  for (long i = 0; i < messages; ++i) s.Publish("bench/q0", payload, 0);
  // This closing message goes over the same connection behind the others, so its acknowledgement
  // marks the end of the run. It is left out of the figure: for 20000 messages, 20001 are sent and
  // 20000 are divided by the time.
  s.Publish("bench/q0", payload, 1);
  s.published.WaitFor(acked + 1);
  return messages / Seconds(Clock::now() - start);
}

double Qos1Throughput(Subject& s, long messages, const std::string& payload) {
  long acked = s.published.Count();
  auto start = Clock::now();
  for (long i = 0; i < messages; ++i) s.Publish("bench/q1", payload, 1);
  // Publishing does not wait for each acknowledgement; only the last one stops the clock, so this
  // measures a stream of messages and not one round trip after another.
  s.published.WaitFor(acked + messages);
  return messages / Seconds(Clock::now() - start);
}

std::vector<double> RoundTrips(Subject& s, const std::string& topic, int samples, const std::string& payload) {
  s.Subscribe(topic);
  std::vector<double> micros;
  for (int i = 0; i < samples; ++i) {
    // One message is under way at a time: the next is sent only after the previous one has
    // arrived, so a sample holds no queueing behind other samples.
    long before = s.arrived.Count();
    auto start = Clock::now();
    s.Publish(topic, payload, 0);
    s.arrived.WaitFor(before + 1);
    micros.push_back(Seconds(Clock::now() - start) * 1e6);
  }
  // Callers pick percentiles by index and rely on this order.
  std::sort(micros.begin(), micros.end());
  return micros;
}

// Takes a copy, so sorting leaves the caller's rounds in the order they ran. The vector must not
// be empty; with three rounds the result is element 1.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  long messages = argc > 1 ? std::atol(argv[1]) : 20000;
  // Declared before both clients, so it is destroyed after them and the broker outlasts their
  // connections.
  cv::testing::MosquittoFixture broker;
  std::string error;
  if (!broker.Start(&error)) {
    std::fprintf(stderr, "mosquitto did not start: %s\n", error.c_str());
    return 1;
  }
  const std::string payload(64, 'x');
  Ours ours(broker, "bench-ours");
  Theirs theirs(broker, "bench-theirs");

  // Three rounds, alternating who goes first; each figure is the rounds' median.
  constexpr int kRounds = 3;
  // Index 0 is our client and 1 is libmosquitto, in step with subjects below.
  std::vector<double> q0[2], q1[2], median[2], p99[2];
  Subject* subjects[2] = {&ours, &theirs};
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      // Gives the order 0, 1 in the first round, 1, 0 in the second and 0, 1 in the third, so
      // neither client always runs on a machine the other has just warmed up.
      int who = (round + k) % 2;
      Subject& s = *subjects[who];
      q0[who].push_back(Qos0Throughput(s, messages, payload));
      // QoS 1 gets half the messages, 10000 by default; the heading printed below states that
      // number too.
      q1[who].push_back(Qos1Throughput(s, messages / 2, payload));
      // Each client has its own topic, so neither receives the other's messages and counts them as
      // its own arrivals.
      auto trips = RoundTrips(s, who == 0 ? "bench/rt/ours" : "bench/rt/theirs", 2000, payload);
      median[who].push_back(trips[trips.size() / 2]);
      // With 2000 sorted samples the median is element 1000 and the 99th percentile element 1980.
      p99[who].push_back(trips[trips.size() * 99 / 100]);
    }
  }
  std::printf("MQTT over TLS to a loopback mosquitto, %ld messages of %zu bytes (QoS 1: %ld), medians of %d rounds\n",
              messages, payload.size(), messages / 2, kRounds);
  std::printf("%-34s %14s %14s\n", "", "ours", "libmosquitto");
  std::printf("%-34s %14.0f %14.0f\n", "QoS 0 publish (messages/s)", Median(q0[0]), Median(q0[1]));
  std::printf("%-34s %14.0f %14.0f\n", "QoS 1 publish (messages/s)", Median(q1[0]), Median(q1[1]));
  std::printf("%-34s %14.1f %14.1f\n", "round trip, median (us)", Median(median[0]), Median(median[1]));
  std::printf("%-34s %14.1f %14.1f\n", "round trip, 99th percentile (us)", Median(p99[0]), Median(p99[1]));
  return 0;
}
