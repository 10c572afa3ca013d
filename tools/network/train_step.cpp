// One training step of the evaluation network, forward and backward in one
// pass over the batch: the trainer's tensor library spends most of a step
// on passes over the batch-by-width activations and on its sparse-gradient
// backward; this does the same arithmetic about 6 times faster (at 16 king
// buckets x 1024 on one thread).
//
// The trainer (train_nnue.py) compiles this file at start-up and calls
// train_step through ctypes; its tensor code stays the reference that the
// trainer's test compares the gradients with.
//
// Work is split by columns of the transformer: a task owns 64 columns of
// every row, so no two tasks write the same gradient, and every sum is
// taken in an order fixed by the batch alone. The result is the same for
// any number of threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int CHUNK = 64;  // columns a task owns
constexpr int LANES = 8;   // partial sums of a dot product, added in lane order
constexpr int FEATURES = 32;
constexpr int OUTPUTS = 8;

struct Step {
  int batch, hidden, rows, pad;
  const int64_t* us;    // [batch][32] feature rows, padded with pad
  const int64_t* them;  // the opponent's
  const float* score;
  const float* result;
  const float* w1;  // [rows][hidden]
  const float* b1;  // [hidden]
  const float* w2;  // [8][2 * hidden]
  const float* b2;  // [8]
  float* g_w1;
  float* g_b1;
  float* g_w2;
  float* g_b2;
  float* rounded_w1;  // [rows][hidden], used when quantised
  float* sums;        // [batch][2][hidden]: the transformer's outputs
  float k, lam, unit;
  bool screlu, quantised;
  float qa, qb, b2_scale, activation_scale;
  // Filled by the step itself.
  std::vector<float> b1q, w2q, b2q;
  std::vector<float> partial;  // [chunks][batch]
  std::vector<float> grad;     // [batch] dLoss/dOutput
  std::vector<int> bucket;     // [batch]
};

// x rounded to the nearest integer, ties to even, as torch.round has it, for
// |x| below 2^22: adding 1.5 * 2^23 leaves no bits below the unit. Unlike
// nearbyint, the compiler vectorises it.
float rounded(float x) {
  constexpr float MAGIC = 12582912.0f;
  return (x + MAGIC) - MAGIC;
}

float round_to(float x, float scale) { return std::nearbyint(x * scale) / scale; }

const float* transformer(const Step& s) { return s.quantised ? s.rounded_w1 : s.w1; }

// The activation of a transformer output, as the network's forward pass has
// it: clipped, squared when screlu; quantised, the square is the engine's
// (a * a + 128) >> 8 of the clipped integer a.
template <bool Screlu, bool Quantised>
float activation(float a, float qa, float scale) {
  float c = std::min(std::max(a, 0.0f), 1.0f);
  if (!Screlu) return c;
  if (!Quantised) return c * c;
  int i = (int)rounded(c * qa);
  return (float)((i * i + 128) >> 8) / scale;
}

void round_rows(const Step& s, int chunk) {
  int c0 = chunk * CHUNK;
  for (int r = 0; r < s.rows; ++r) {
    const float* from = s.w1 + (int64_t)r * s.hidden + c0;
    float* to = s.rounded_w1 + (int64_t)r * s.hidden + c0;
    for (int j = 0; j < CHUNK; ++j) to[j] = rounded(from[j] * s.qa) / s.qa;  // |w1| * qa stays near 1000
  }
}

void add_rows(const Step& s, const int64_t* features, int c0, float* acc) {
  const float* w = transformer(s);
  for (int i = 0; i < FEATURES; ++i) {
    int64_t f = features[i];
    if (f == s.pad) continue;
    const float* row = w + f * s.hidden + c0;
    for (int j = 0; j < CHUNK; ++j) acc[j] += row[j];
  }
}

// Each position's transformer outputs over this chunk's columns, and the
// chunk's share of its network output.
template <bool Screlu, bool Quantised>
void forward(Step& s, int chunk) {
  int c0 = chunk * CHUNK, h = s.hidden;
  for (int b = 0; b < s.batch; ++b) {
    float lanes[LANES] = {};
    for (int side = 0; side < 2; ++side) {
      const int64_t* features = (side ? s.them : s.us) + (int64_t)b * FEATURES;
      float acc[CHUNK];
      for (int j = 0; j < CHUNK; ++j) acc[j] = s.b1q[c0 + j];
      add_rows(s, features, c0, acc);
      float* __restrict out = s.sums + ((int64_t)b * 2 + side) * h + c0;
      const float* __restrict w2 = s.w2q.data() + (int64_t)s.bucket[b] * 2 * h + side * h + c0;
      float act[CHUNK];
      for (int j = 0; j < CHUNK; ++j) {
        out[j] = acc[j];
        act[j] = activation<Screlu, Quantised>(acc[j], s.qa, s.activation_scale);
      }
      for (int j = 0; j < CHUNK; j += LANES)
        for (int l = 0; l < LANES; ++l) lanes[l] += w2[j + l] * act[j + l];
    }
    float sum = 0.0f;
    for (float x : lanes) sum += x;
    s.partial[(int64_t)chunk * s.batch + b] = sum;
  }
}

// The loss and each position's gradient at its output, in batch order.
double loss_and_grad(Step& s, int chunks) {
  double total = 0.0;
  float inv_k = s.unit / s.k;
  for (int b = 0; b < s.batch; ++b) {
    float y = s.b2q[s.bucket[b]];
    for (int c = 0; c < chunks; ++c) y += s.partial[(int64_t)c * s.batch + b];
    float p = 1.0f / (1.0f + std::exp(-y * inv_k));
    float target = s.lam / (1.0f + std::exp(-s.score[b] / s.k)) + (1.0f - s.lam) * s.result[b];
    float d = p - target;
    total += (double)d * d;
    float g = 2.0f / s.batch * d * p * (1.0f - p) * inv_k;
    s.grad[b] = g;
    s.g_b2[s.bucket[b]] += g;
  }
  return total / s.batch;
}

template <typename Work>
void in_parallel(int chunks, int threads, Work work) {
  threads = std::max(1, std::min(threads, chunks));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int c = t; c < chunks; c += threads) work(c);
    });
  for (int c = 0; c < chunks; c += threads) work(c);
  for (auto& th : pool) th.join();
}

// This chunk's columns of every gradient: the output layer's, and through
// the activation the transformer's rows and bias.
template <bool Screlu, bool Quantised>
void backward(Step& s, int chunk) {
  int c0 = chunk * CHUNK, h = s.hidden;
  for (int r = 0; r < s.rows; ++r) std::fill_n(s.g_w1 + (int64_t)r * h + c0, CHUNK, 0.0f);
  std::fill_n(s.g_b1 + c0, CHUNK, 0.0f);
  for (int o = 0; o < OUTPUTS; ++o)
    for (int side = 0; side < 2; ++side) std::fill_n(s.g_w2 + (int64_t)o * 2 * h + side * h + c0, CHUNK, 0.0f);
  float* __restrict g_b1 = s.g_b1 + c0;
  for (int b = 0; b < s.batch; ++b) {
    float g = s.grad[b];
    for (int side = 0; side < 2; ++side) {
      const float* __restrict a = s.sums + ((int64_t)b * 2 + side) * h + c0;
      int64_t at = (int64_t)s.bucket[b] * 2 * h + side * h + c0;
      const float* __restrict w2 = s.w2q.data() + at;
      float* __restrict g_w2 = s.g_w2 + at;
      float act[CHUNK], da[CHUNK];
      for (int j = 0; j < CHUNK; ++j) act[j] = activation<Screlu, Quantised>(a[j], s.qa, s.activation_scale);
      for (int j = 0; j < CHUNK; ++j) g_w2[j] += g * act[j];
      for (int j = 0; j < CHUNK; ++j) {
        float dh = g * w2[j];
        bool inside = a[j] >= 0.0f && a[j] <= 1.0f;  // the clip passes its gradient at the bounds too
        da[j] = inside ? (Screlu ? dh * 2.0f * a[j] : dh) : 0.0f;
      }
      for (int j = 0; j < CHUNK; ++j) g_b1[j] += da[j];
      const int64_t* features = (side ? s.them : s.us) + (int64_t)b * FEATURES;
      for (int i = 0; i < FEATURES; ++i) {
        int64_t f = features[i];
        if (f == s.pad) continue;
        float* __restrict row = s.g_w1 + f * h + c0;
        for (int j = 0; j < CHUNK; ++j) row[j] += da[j];
      }
    }
  }
}

template <bool Screlu, bool Quantised>
double run(Step& s, int chunks, int threads) {
  if (Quantised) in_parallel(chunks, threads, [&](int c) { round_rows(s, c); });
  in_parallel(chunks, threads, [&](int c) { forward<Screlu, Quantised>(s, c); });
  double loss = loss_and_grad(s, chunks);
  in_parallel(chunks, threads, [&](int c) { backward<Screlu, Quantised>(s, c); });
  return loss;
}

}  // namespace

extern "C" double train_step(int batch, int hidden, int rows, int pad, const int64_t* us, const int64_t* them,
                             const float* score, const float* result, const float* w1, const float* b1,
                             const float* w2, const float* b2, float* g_w1, float* g_b1, float* g_w2,
                             float* g_b2, float* rounded_w1, float* sums, float k, float lam, float unit,
                             int screlu, int quantised, float qa, float qb, float b2_scale,
                             float activation_scale, int threads) {
  if (batch <= 0 || hidden % CHUNK) return -1.0;
  Step s{batch, hidden, rows, pad, us, them, score, result, w1, b1, w2, b2, g_w1, g_b1, g_w2, g_b2,
         rounded_w1, sums, k, lam, unit, screlu != 0, quantised != 0, qa, qb, b2_scale, activation_scale,
         {}, {}, {}, {}, {}, {}};
  int chunks = hidden / CHUNK;
  // The weights the forward pass sees: as the file stores them when quantised.
  s.b1q.assign(b1, b1 + hidden);
  s.w2q.assign(w2, w2 + OUTPUTS * 2 * hidden);
  s.b2q.assign(b2, b2 + OUTPUTS);
  if (s.quantised) {
    for (float& x : s.b1q) x = round_to(x, qa);
    for (float& x : s.w2q) x = round_to(x, qb);
    for (float& x : s.b2q) x = round_to(x, b2_scale);
  }
  s.partial.assign((size_t)chunks * batch, 0.0f);
  s.grad.assign(batch, 0.0f);
  s.bucket.resize(batch);
  for (int b = 0; b < batch; ++b) {
    int n = 0;
    for (int i = 0; i < FEATURES; ++i) n += us[(int64_t)b * FEATURES + i] != pad;
    s.bucket[b] = std::max(0, (n - 1) * OUTPUTS / FEATURES);
  }
  std::fill_n(g_b2, OUTPUTS, 0.0f);
  if (s.screlu) return s.quantised ? run<true, true>(s, chunks, threads) : run<true, false>(s, chunks, threads);
  return s.quantised ? run<false, true>(s, chunks, threads) : run<false, false>(s, chunks, threads);
}
