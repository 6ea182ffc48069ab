#pragma once

// m! as a double (1 for m <= 0).
double factorial (int m) noexcept;

// Coefficient of z^-k of the polynomial sum(poly[i]·s^i, i = 0..order) after
// s = K·(1 − z^-1)/(1 + z^-1) with K = 2·sampleRate (no prewarping) and
// multiplication by (1 + z^-1)^order.
double bilinearCoefficient (const double* poly, int order, int k, double sampleRate) noexcept;
