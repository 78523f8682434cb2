"""The same analysis over many inputs, on several processes or a cluster, with dask.

    import vortane.batch
    results = vortane.batch.map(analyse, inputs, workers=4)                 # a LocalCluster here
    results = vortane.batch.map(analyse, inputs, address="tcp://host:8786")  # a running scheduler

analyse is a function of one input that calls vortane commands (defined in a module, so that the
workers can import it); the results come back in the order of the inputs, the same as
[analyse(x) for x in inputs]. Every worker is a process of its own with its own host, running one
task at a time (a process runs its commands one at a time anyway).

For several maps on the same workers, keep a client: ``with vortane.batch.Pool(4) as pool:`` then
``pool.map(analyse, inputs)``.
"""
import logging


class Pool:
    """Dask workers for vortane tasks: a LocalCluster of `workers` processes, or the cluster of
    the scheduler at `address`. engine_threads: the threads each worker's engines may use (1 by
    default: the processes are the parallelism)."""

    def __init__(self, workers=None, address=None, engine_threads=1):
        from dask.distributed import Client, LocalCluster

        import dask

        self._cluster = None
        if address is None:
            # dask starts its workers with an allocator that gives freed memory back at once, which
            # makes every command fault its work arrays in again: the workers keep it instead, as
            # the module does in a process of its own.
            with dask.config.set({"distributed.nanny.pre-spawn-environ.MALLOC_TRIM_THRESHOLD_": str(256 << 20)}):
                self._cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                             dashboard_address=None, silence_logs=logging.ERROR)
            self.client = Client(self._cluster)
        else:
            self.client = Client(address)
        if engine_threads is not None:
            self.client.run(_set_engine_threads, engine_threads)

    def map(self, function, inputs):
        """[function(x) for x in inputs], computed on the workers, in the order of the inputs."""
        inputs = list(inputs)
        futures = self.client.map(function, inputs, pure=False)
        return self.client.gather(futures)

    @property
    def workers(self):
        return len(self.client.scheduler_info()["workers"])

    def close(self):
        self.client.close()
        if self._cluster is not None:
            self._cluster.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _set_engine_threads(n):
    import vortane

    vortane.set_threads(n)


def map(function, inputs, workers=None, address=None, engine_threads=1):
    """[function(x) for x in inputs] on a LocalCluster of `workers` processes (default: dask's
    choice for this machine), or on the cluster of the scheduler at `address`."""
    with Pool(workers, address, engine_threads) as pool:
        return pool.map(function, inputs)
